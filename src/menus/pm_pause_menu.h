#pragma once
// The pause page: Resume (or the back action), Options and Leave (after a question, with a notice covering the
// screen while the game is left), with the program's version at the bottom right. Main thread.

#include "menus/menu.h"
#include "menus/pause_menu_layer.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/sprite_frame.h"
#include "ui/text_style.h"

namespace App {

class CPMPauseMenu final : public CMenuLayer<PauseMenuLayer> {
public:
    static constexpr uint64_t kTitleKey = 0xd5cd82838d91f82bull;
    static constexpr uint64_t kResumeKey = 0xc9998ce671d4ee30ull;
    static constexpr uint64_t kOptionsKey = 0xd99303e3400a528full;
    static constexpr uint64_t kLeaveKey = 0x0a00cff895019cc4ull;
    static constexpr uint64_t kLeaveQuestionKey = 0x92419e508648ed14ull;
    static constexpr uint64_t kLeavingKey = 0x945647f7f6ba29e5ull;

    explicit CPMPauseMenu(IObject* pMenu);
    ~CPMPauseMenu() override = default;

    void Init() override;
    void Load() override { m_frames.PostInit(); }
    void Release() override { m_frames.Release(); }
    void OnResize(CPanel* pPanel) override;
    void OnEnter(int32_t previous) override;
    bool Update(int32_t* pNext, ConfirmInfo* pRequest) override;
    void Render() override;

    // Yes on the leave question: the leaving notice covers the screen while the game layer shuts the world down.
    static void ShowLeavingNotice();

    UI::CUILabel m_title;
    UI::CUISpriteFrame m_frames;
    UI::CUIButton m_resume;
    UI::CUIButton m_options;
    UI::CUIButton m_leave;
    UI::TextStyle m_versionStyle;
};

}  // namespace App
