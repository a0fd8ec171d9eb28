/*
 * Owns the display's panels and text batches and drives them through the frame. SetSources binds
 * the pawn's parts, and Init then publishes the batches and sets the panels up. Update turns input
 * into game-state changes first, then updates the slot panels and passes clicks outside them on to
 * the interface. Render draws what was gathered, from back to front, and Release and the
 * destructor withdraw what was published. The panels share the item bar's slot size, the held item
 * and the interface pointer.
 */
#include "hud/player_hud.h"

#include <mutex>
#include <optional>

#include "audio/vosk_audio.h"
#include "game/game_info.h"
#include "platform/input_controls.h"
#include "player/player_pawn.h"
#include "player/player_vitals.h"
#include "player/vitals_feedback.h"
#include "ui/ui_input.h"
#include "ui/ui_resources.h"
#include "ui/ui_sound.h"

namespace Actors {

namespace {

struct BatchBinding {
    bool system;  // the monospace font and its family
    uint32_t kind;
    uint32_t capacity;
};

// Two count digits for each of the 88 item icons the display holds (item bar 8, inventory and storage 36 each,
// crafting 7, the held item): with 128 glyphs the storage screen's last 16 two-digit stacks showed no count.
constexpr uint32_t kCountDigitCapacity = 2 * (8 + 36 + 36 + 7 + 1);

// By batch: the crafting detail, the count digits, titles and read-outs, the damage indicator, the spare.
constexpr std::array<BatchBinding, kHudTextBatchCount> kBatchBindings = {{
    {false, 3, 128},
    {false, 7, kCountDigitCapacity},
    {false, 9, 512},
    {true, 9, 256},
    {true, 9, 64},
}};

bool Fires(uint32_t action)
{
    return CInputControls::Get().IsActionActive(action);
}

App::CGameState& GameState()
{
    return App::CGameInfo::Get().m_gameState;
}

}  // namespace

// The grids read neighbouring slot sizes through these pointers; with none set they would fall
// back to 70 px whatever the bar's real size.
CPlayerHUD::CPlayerHUD()
{
    m_storage.m_inventory = &m_inventory;
    m_inventory.m_itemBar = &m_itemBar;
    m_storage.m_itemBar = &m_itemBar;
    m_crafting.m_itemBar = &m_itemBar;
    m_held.m_itemBar = &m_itemBar;
    m_held.m_inventory = &m_inventory;
    m_held.m_storage = &m_storage;
    m_held.m_crafting = &m_crafting;
}

CPlayerHUD::~CPlayerHUD()
{
    // Only registrations that still point at this object are withdrawn, so a display that has
    // published its own in the meantime keeps them. After a Release the loop below finds none of
    // this object's batches and changes nothing.
    if (&GetVitalsFeedback() == &m_damageFeedback) {
        SetVitalsFeedback(nullptr);
    }
    UI::CUIResources& resources = UI::CUIResources::Get();
    for (uint32_t i = 0; i < kHudTextBatchCount; ++i) {
        if (resources.m_hudTexts[i] == &m_texts[i]) {
            resources.m_hudTexts[i] = nullptr;
        }
    }
}

void CPlayerHUD::SetSources(CPlayerPawn* pPawn)
{
    m_pawn = pPawn;
    m_vitalsSource = pPawn != nullptr ? dynamic_cast<CPlayerVitals*>(&pPawn->Vitals()) : nullptr;
    m_skillsSource = pPawn != nullptr ? &pPawn->Skills() : nullptr;
    m_vitals.m_vitals = pPawn != nullptr ? &pPawn->Vitals() : nullptr;
    m_skills.m_skills = m_skillsSource;
    BindInterface(pPawn != nullptr ? dynamic_cast<CPlayerInterface*>(&pPawn->Interface()) : nullptr);
}

std::array<CHUDContainer*, 4> CPlayerHUD::SlotPanels()
{
    return {&m_itemBar, &m_inventory, &m_storage, &m_crafting};
}

void CPlayerHUD::BindInterface(CPlayerInterface* pInterface)
{
    m_interface = pInterface;
    for (CHUDContainer* pPanel : SlotPanels()) {
        pPanel->m_interface = m_interface;
        pPanel->m_held = &m_held;
    }
    m_held.m_interface = m_interface;
    m_terminal.m_interface = m_interface;
}

void CPlayerHUD::Init()
{
    UI::CUIResources& resources = UI::CUIResources::Get();
    // This loop comes before the panels' Init calls: the grids and the vitals fetch their batch
    // through HudText there and keep the pointer, so an unpublished batch would leave them with
    // null.
    for (uint32_t i = 0; i < kHudTextBatchCount; ++i) {
        const BatchBinding& binding = kBatchBindings[i];
        UI::CUIText& batch = m_texts[i];
        if (binding.system) {
            resources.ApplySystemFont(binding.kind, batch);
        } else {
            resources.ApplyFont(binding.kind, batch);
        }
        batch.m_capacity = binding.capacity;
        batch.Init();
        resources.m_hudTexts[i] = &batch;
    }
    m_crosshair.Init();
    m_itemBar.Init();
    m_inventory.Init();
    m_storage.Init();
    m_crafting.Init();
    m_held.Init();
    m_vitals.Init();
    SetVitalsFeedback(&m_damageFeedback);
    m_chat.Init();
    m_terminal.m_network = m_network;
    // The pawn pointer is copied into the function here, so SetSources has to come first, and a
    // later change of pawn needs another Init to reach the terminal's name.
    m_terminal.m_playerName = [pPawn = m_pawn] { return pPawn != nullptr ? pPawn->GetName() : std::u16string(); };
    m_terminal.Init();
    m_debug.Init();
}

void CPlayerHUD::Load()
{
    for (UI::CUIText& batch : m_texts) {
        batch.Load();
    }
    m_itemBar.Load();
    m_inventory.Load();
    m_storage.Load();
    m_crafting.Load();
    m_held.Load();
    m_vitals.Load();
    m_chat.Load();
    m_terminal.Load();
    m_debug.Load();
    m_crosshair.Load();
}

void CPlayerHUD::Reset()
{
    m_itemBar.Reset();
    m_inventory.Reset();
    m_storage.Reset();
    m_crafting.Reset();
    m_held.Reset();
    m_vitals.Reset();
    m_chat.Reset();
    m_terminal.Reset();
    m_debug.Reset();
}

void CPlayerHUD::Start()
{
    m_chat.SetNetwork(m_network);
    m_terminal.m_network = m_network;
    m_terminal.Start();
}

void CPlayerHUD::Stop()
{
    m_terminal.Reset();
}

void CPlayerHUD::Release()
{
    m_held.Release();
    m_crafting.Release();
    m_storage.Release();
    m_inventory.Release();
    m_itemBar.Release();
    m_crosshair.Release();
    m_vitals.Release();
    m_chat.Release();
    m_terminal.Release();
    m_debug.Release();
    if (&GetVitalsFeedback() == &m_damageFeedback) {
        SetVitalsFeedback(nullptr);
    }
    UI::CUIResources& resources = UI::CUIResources::Get();
    for (uint32_t i = 0; i < kHudTextBatchCount; ++i) {
        m_texts[i].Release();
        if (resources.m_hudTexts[i] == &m_texts[i]) {
            resources.m_hudTexts[i] = nullptr;
        }
    }
}

void CPlayerHUD::OpenState(int32_t state)
{
    // The sound plays even when the state test below fails; only a game in the playing state moves
    // on to the new screen.
    UI::PlaySound(Audio::CVoskAudio::Get().m_menuSelect);
    App::CGameState& gameState = GameState();
    if (gameState.m_state == App::CGameState::kPlaying) {
        gameState.m_state = state;
        gameState.ApplyState();
    }
}

void CPlayerHUD::CloseState(int32_t state)
{
    UI::PlaySound(Audio::CVoskAudio::Get().m_menuBack);
    App::CGameState& gameState = GameState();
    if (gameState.m_state == state) {
        gameState.m_state = App::CGameState::kPlaying;
        gameState.ApplyState();
    }
}

void CPlayerHUD::UpdateGameState()
{
    if (m_interface == nullptr) {
        return;
    }
    const bool inventoryAction = Fires(CInputControls::kActionInventory);
    // The key that pauses a game is the one that closes a screen.
    const bool back = Fires(CInputControls::kActionPause);
    // The state is read once, so the inventory action that opens a screen in this call cannot also
    // close it in the same call.
    switch (GameState().m_state) {
    case App::CGameState::kPlaying: {
        const TerminalTarget terminal = m_interface->Terminal().Target();
        const std::optional<StorageTarget> storage = m_interface->Storage().Target();
        const bool interact = Fires(CInputControls::kActionInteract);
        const bool terminalBlock =
            terminal.m_blockId == kTerminalBlock || terminal.m_blockId == kExtendedTerminalBlock;
        // The terminal action opens whatever terminal is targeted; interact does so only for the
        // two terminal block ids. Interact on another non-zero id therefore skips this branch,
        // even with the terminal action firing too, and the storage test comes next.
        if (terminal.m_blockId != 0 && (interact || Fires(CInputControls::kActionTerminal)) &&
            (!interact || terminalBlock)) {
            OpenState(App::CGameState::kTerminal);
            m_terminal.m_target = terminal;
            m_terminal.Layout();
            m_interface->Terminal().Open();
        } else if (storage.has_value()) {
            // A targeted storage block takes this branch with or without interact, so the
            // inventory and chat actions below are not considered while one is targeted.
            if (interact) {
                OpenState(App::CGameState::kStorage);
                m_storage.Open();
                m_interface->Storage().Open();
            }
        } else {
            CraftingView& crafting = m_interface->Crafting();
            bool offersMore = false;
            {
                // The lock covers just the comparison of the two trees and is released before
                // OpenState runs.
                std::scoped_lock lock(crafting.m_mutex);
                offersMore = crafting.m_offeredTree != crafting.m_handTree;
            }
            // Interact opens the inventory only when the offered crafting tree differs from the
            // hand tree; the inventory action needs no such offer.
            if (inventoryAction || (interact && offersMore)) {
                OpenState(App::CGameState::kInventory);
            } else if (!Fires(CInputControls::kActionHudToggle) && Fires(CInputControls::kActionChat)) {
                OpenState(App::CGameState::kChat);
            }
        }
        break;
    }
    case App::CGameState::kInventory:
        if (inventoryAction || back) {
            CloseState(App::CGameState::kInventory);
        }
        break;
    case App::CGameState::kStorage:
        if (inventoryAction || back) {
            CloseState(App::CGameState::kStorage);
            m_interface->CloseStorage();
            // CHUDSlotGrid::Render tests m_open and not the game state, so without this the grid
            // would still be drawn during play.
            m_storage.Close();
        }
        break;
    case App::CGameState::kChat:
        if (back) {
            CloseState(App::CGameState::kChat);
        }
        break;
    default:
        // The terminal closes itself; the pause menu is its own.
        break;
    }
}

void CPlayerHUD::Update()
{
    UpdateGameState();
    m_held.Update();
    bool over = m_itemBar.UpdateSlots();
    // The call stands before || over so that each panel updates even when an earlier one holds the
    // mouse.
    over = m_inventory.UpdateSlots() || over;
    over = m_storage.UpdateSlots() || over;
    over = m_crafting.UpdateSlots() || over;
    // Clicks count as world clicks only when no slot panel reported the mouse.
    if (!over && m_interface != nullptr) {
        const ContainerClick world{kContainerWorld, 0, 0, 0};
        CInputControls& controls = CInputControls::Get();
        if (controls.IsPrimaryActionActive()) {
            m_interface->OnPrimaryClick(world);
        }
        if (controls.IsSecondaryActionActive()) {
            m_interface->OnSecondaryClick(world);
        }
    }
    m_chat.Update();
    m_terminal.Update();
    m_debug.Update();
}

bool CPlayerHUD::CrosshairWanted()
{
    return App::CGameInfo::Get().m_settings.m_gameplay.m_pending.m_crosshair != 0;
}

void CPlayerHUD::DrawText(HudTextBatch batch)
{
    UI::CUIText& text = m_texts[batch];
    text.Draw(text.m_material);
}

// Panels can go on appending slot frames and strings while the terminal is open, and a text batch
// is emptied by being drawn. The terminal state skips that drawing, so the instance counts are
// zeroed here to stop them growing from frame to frame.
void CPlayerHUD::DiscardPanelDrawing()
{
    for (UI::CUIText& batch : m_texts) {
        batch.m_mesh.m_instanceCount = 0;
    }
    for (CHUDContainer* pPanel : SlotPanels()) {
        pPanel->m_frame.m_sprite.m_mesh.m_instanceCount = 0;
    }
    m_crafting.m_scrollbar.m_mesh.m_instanceCount = 0;
}

void CPlayerHUD::Render()
{
    const int32_t state = GameState().m_state;
    if (state == App::CGameState::kTerminal) {
        DiscardPanelDrawing();
        m_terminal.RenderOverlay();
        m_debug.Render();
        return;
    }
    if (state == App::CGameState::kPlaying && CrosshairWanted()) {
        m_crosshair.Render();
    }
    m_vitals.Render();
    // The damage batch goes out here, beneath the slot panels; the vitals lines wait in the panel
    // batch until it is drawn below.
    DrawText(kHudTextDamage);
    DrawText(kHudTextSpare);
    m_itemBar.Render();
    m_chat.Render();
    m_inventory.Render();
    m_storage.Render();
    if (state == App::CGameState::kInventory) {
        m_crafting.Render();
    }
    // These batches hold strings that the panels above have added, so they are drawn after them,
    // with the count digits over the icons.
    DrawText(kHudTextDetail);
    DrawText(kHudTextCounts);
    DrawText(kHudTextPanels);
    m_held.Render();
    m_terminal.RenderOverlay();
    m_debug.Render();
}

void CPlayerHUD::OnResize(App::CPanel* pPanel)
{
    // The bar's slot size first: every other panel's room is measured above it.
    m_itemBar.ComputeSlotSize();
    m_terminal.Layout();
    m_chat.Layout();
    m_vitals.OnResize(pPanel);
    m_crafting.ComputeSlotSize();
    // The inventory comes before the storage because CHUDStorage::Layout reads its slot size.
    m_inventory.OnResize(nullptr);
    m_storage.OnResize(nullptr);
}

}  // namespace Actors
