#pragma once
// The main page: the title and four framed buttons, Start (the world list), Join (the server list), Options and
// Quit (after a question), with the program's version at the bottom right. The back action returns to the start
// screen. Main thread.

#include "menus/main_menu_layer.h"
#include "menus/menu.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/sprite_frame.h"
#include "ui/text_style.h"

namespace App {

class CMMMainMenu final : public CMenuLayer<MainMenuLayer> {
public:
    static constexpr uint64_t kTitleKey = 0x4af9ab5521c774f5ull;
    static constexpr uint64_t kStartKey = 0x2c54da30b4601b96ull;
    static constexpr uint64_t kJoinKey = 0xa2815f56987b2e22ull;
    static constexpr uint64_t kOptionsKey = 0x6362019c459bc578ull;
    static constexpr uint64_t kQuitKey = 0xb4e9fc09200e165eull;
    static constexpr uint64_t kQuitQuestionKey = 0xe4db8bf7288809abull;

    CMMMainMenu(IObject* pMenu, CMenuLayer* pParent);
    ~CMMMainMenu() override = default;

    void Init() override;
    void Load() override { m_frames.PostInit(); }
    void Release() override { m_frames.Release(); }
    void OnResize(CPanel* pPanel) override;
    void OnEnter(int32_t previous) override;
    bool Update(int32_t* pNext, ConfirmInfo* pRequest) override;
    void Render() override;

    // Asks the platform to quit with exit code 0; the frame loop ends at its next message pump.
    static void QuitGame();

    UI::CUISpriteFrame m_frames;
    UI::CUILabel m_title;
    UI::CUIButton m_start;
    UI::CUIButton m_join;
    UI::CUIButton m_options;
    UI::CUIButton m_quit;
    UI::TextStyle m_versionStyle;
};

}  // namespace App
