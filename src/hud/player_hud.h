#pragma once
// The local player's two-dimensional overlay while a game runs: item bar, inventory, storage and crafting panels,
// the item held at the mouse, the terminal screen and the read-outs. It owns every panel by value, decides from
// the input actions which screen holds the game state, feeds the panels from the local pawn's parts and draws them
// in a fixed order in the overlay pass. It also owns the five text batches the panels write into, published in the
// interface resource set while it exists; each is drawn and emptied once a frame at its place in that order.
//
// Main thread only. The interface's data is read under the interface's own locks.

#include <array>
#include <cstdint>

#include "hud/hud_chatbox.h"
#include "hud/hud_crafting.h"
#include "hud/hud_crosshair.h"
#include "hud/hud_debug.h"
#include "hud/hud_inv_linker.h"
#include "hud/hud_inventory.h"
#include "hud/hud_item_bar.h"
#include "hud/hud_skills.h"
#include "hud/hud_storage.h"
#include "hud/hud_text.h"
#include "hud/hud_vitals.h"
#include "player/player_hud_link.h"
#include "terminal/os_terminal.h"
#include "ui/ui_text.h"

namespace Actors {

class CPlayerSkills;
class CPlayerVitals;

class CPlayerHUD final : public IPlayerHUD {
public:
    static constexpr uint16_t kTerminalBlock = 20;
    static constexpr uint16_t kExtendedTerminalBlock = 22;

    CPlayerHUD();
    ~CPlayerHUD() override;
    CPlayerHUD(const CPlayerHUD&) = delete;
    CPlayerHUD& operator=(const CPlayerHUD&) = delete;

    void SetSources(CPlayerPawn* pPawn) override;
    // The interface every slot panel and the held item show (the local pawn's, or a test's).
    void BindInterface(CPlayerInterface* pInterface);
    void SetNetwork(Network::CVoskNetwork* pNetwork) override { m_network = pNetwork; }

    void Init() override;
    void Load() override;
    void Reset() override;
    void Start() override;
    void Update() override;
    // The overlay, from the controller's overlay phase.
    void Render() override;
    void OnResize(App::CPanel* pPanel) override;
    void Stop() override;
    void Release() override;

    // The game-state transitions of one frame: which screen the input actions open or close.
    void UpdateGameState();

    CHUDCrosshair m_crosshair;
    CHUDItemBar m_itemBar;
    CHUDInventory m_inventory;
    CHUDStorage m_storage;
    CHUDCrafting m_crafting;
    CHUDInvLinker m_held;
    CHUDVitals m_vitals{this};
    CHUDSkills m_skills{this};
    CHUDChatbox m_chat;
    OS::COSTerminal m_terminal;
    CHUDDebug m_debug;
    std::array<UI::CUIText, kHudTextBatchCount> m_texts;
    CPlayerPawn* m_pawn = nullptr;
    CPlayerInterface* m_interface = nullptr;
    CPlayerVitals* m_vitalsSource = nullptr;
    CPlayerSkills* m_skillsSource = nullptr;
    Network::CVoskNetwork* m_network = nullptr;

private:
    // Whether the gameplay settings show the crosshair (the pending value, so the option row shows at once).
    static bool CrosshairWanted();
    // Play the select sound; a game still playing enters the state.
    static void OpenState(int32_t state);
    // Play the back sound; a game still in the state returns to playing.
    static void CloseState(int32_t state);
    // The four panels of item slots: item bar, inventory, storage and crafting.
    std::array<CHUDContainer*, 4> SlotPanels();
    void DrawText(HudTextBatch batch);
    // The terminal screen covers everything: what the panels wrote this frame is dropped undrawn.
    void DiscardPanelDrawing();

    // Passes the local pawn's damage calls to the indicator while the display exists.
    CHUDDamageFeedback m_damageFeedback{&m_vitals.m_damage};
};

}  // namespace Actors
