#pragma once
// The connecting page: one line of text, drawn once, after which the menu reports the join exit; the connection
// itself is the game layer's. Main thread.

#include "menus/main_menu_layer.h"
#include "menus/menu.h"
#include "ui/text_style.h"
#include "util/local_text.h"

namespace App {

class CMMConnecting final : public CMenuLayer<MainMenuLayer> {
public:
    static constexpr uint64_t kTextKey = 0x2695c0abd4af6e82ull;

    CMMConnecting(IObject* pMenu, CMenuLayer* pParent);
    ~CMMConnecting() override = default;

    void Init() override;
    // Reports the join exit at once.
    bool Update(int32_t* pNext, ConfirmInfo* pRequest) override;
    // The text followed by "...".
    void Render() override;

    UI::TextStyle m_style;
    Util::CLocalText m_text;
};

}  // namespace App
