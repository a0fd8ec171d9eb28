#pragma once
// The signal-lost page, opened by the game layer when the local player's pawn dies: a message and Respawn. It
// closes itself once the pawn is alive again (on a client the host's answer revives it) or when Respawn is clicked;
// the back action does nothing here. Main thread.

#include <functional>

#include "menus/menu.h"
#include "menus/pause_menu_layer.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/sprite_frame.h"

namespace App {

class CPMSignalLost final : public CMenuLayer<PauseMenuLayer> {
public:
    static constexpr uint64_t kMessageKey = 0xefbc53bb96fd17ffull;
    static constexpr uint64_t kRespawnKey = 0x7fedc99ded02d90bull;

    explicit CPMSignalLost(IObject* pMenu);
    ~CPMSignalLost() override = default;

    void Init() override;
    void Load() override { m_frames.PostInit(); }
    void Release() override { m_frames.Release(); }
    void OnResize(CPanel*) override { m_respawn.Layout(); }
    void OnEnter(int32_t) override { m_respawn.Reset(); }
    bool Update(int32_t* pNext, ConfirmInfo* pRequest) override;
    void Render() override;

    UI::CUILabel m_message;
    UI::CUISpriteFrame m_frames;
    UI::CUIButton m_respawn;
    // The local pawn as the game layer reaches it: whether it is alive (read under its vitals lock), and its
    // respawn as the local player asks for it. Without them the pawn counts as alive.
    std::function<bool()> m_isPawnAlive;
    std::function<void()> m_respawnPawn;
};

}  // namespace App
