#pragma once
// The start screen: the title and a blinking prompt, left for the main page by any new key, mouse-button or pad
// press. Main thread.

#include "menus/main_menu_layer.h"
#include "menus/menu.h"
#include "ui/label.h"

namespace App {

class CMMStartScreen final : public CMenuLayer<MainMenuLayer> {
public:
    static constexpr uint64_t kTitleKey = 0x4af9ab5521c774f5ull;
    static constexpr uint64_t kPromptKey = 0xfa42653ae7d8ed50ull;

    explicit CMMStartScreen(IObject* pMenu);
    ~CMMStartScreen() override = default;

    void Init() override;
    void OnEnter(int32_t previous) override;
    bool Update(int32_t* pNext, ConfirmInfo* pRequest) override;
    void Render() override;

    float m_blinkPhase = 0.0f;
    UI::CUILabel m_title;
    UI::CUILabel m_prompt;
};

}  // namespace App
