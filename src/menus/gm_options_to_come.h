#pragma once
// Stands in for an option page until the option pages exist: its id is switched to like theirs, and it leads back
// to its parent with the Back button or the back action, so Options never leaves the player on an empty screen.
// Main thread.

#include "menus/menu.h"
#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"
#include "ui/button.h"
#include "ui/ui_types.h"

namespace App {

template <typename L>
class CGMOptionsToCome : public CMenuLayer<L> {
public:
    static constexpr uint64_t kBackKey = 0x4e71c3e6fa3040f6ull;

    using CMenuLayer<L>::CMenuLayer;

    void Init() override { SetUpCaptionButton(m_back, kBackKey, UI::kAlignStart, 75.0f); }
    void OnResize(CPanel*) override { m_back.Layout(); }
    void OnEnter(int32_t /*previous*/) override { m_back.Reset(); }

    bool Update(int32_t* pNext, ConfirmInfo* /*pRequest*/) override
    {
        if (!m_back.UpdateInput() && !IsBackActive()) {
            return false;
        }
        PlayBackSound();
        *pNext = this->ParentId();
        return true;
    }

    void Render() override { m_back.Render(); }

    UI::CUIButton m_back;
};

}  // namespace App
