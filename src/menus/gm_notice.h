#pragma once
// The Notice page, shared by every menu: shows the message of its menu's request with one OK button. OK, or the back
// action, runs the request's yes callback and goes to its yes page; the no page and no callback are never read.
// Main thread.

#include "menus/menu.h"
#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/sprite_frame.h"
#include "ui/ui_types.h"

namespace App {

template <typename L>
class CGMNotice : public CMenuLayer<L> {
public:
    static constexpr uint64_t kOkKey = 0x2d2fd82a95b71685ull;

    CGMNotice(IObject* pMenu, L ownId, ConfirmInfo* pRequest) : CMenuLayer<L>(pMenu, ownId, nullptr), m_request(pRequest)
    {
    }

    void Init() override
    {
        SetUpLabel(m_message, m_request->m_messageKey, SmallBatch(), UI::kAlignCentre, UI::kAlignCentre, 8.0f, 0.0f,
                   -100.0f);
        m_frames.m_frameCount = 1;
        m_frames.m_sprite.SetMaterial(kFrameMaterial);
        m_frames.Init();
        SetUpFramedButton(m_ok, kOkKey, m_frames, 110.0f, 38.0f, 5.0f);
    }
    void Load() override { m_frames.PostInit(); }
    void Release() override { m_frames.Release(); }
    void OnResize(CPanel*) override { m_ok.Layout(); }

    void OnEnter(int32_t /*previous*/) override
    {
        m_message.m_textKey = m_request->m_messageKey;
        m_message.Init();
        m_ok.Reset();
    }

    bool Update(int32_t* pNext, ConfirmInfo* /*pRequest*/) override
    {
        if (!m_ok.UpdateInput() && !IsBackActive()) {
            return false;
        }
        if (m_request->m_yesCallback) {
            m_request->m_yesCallback();
        }
        *pNext = m_request->m_yesPage;
        PlaySelectSound();
        return true;
    }

    void Render() override
    {
        m_message.Render(nullptr);
        m_ok.Render();
        m_frames.m_sprite.Draw(UI::kSpritePlain, true);
    }

    ConfirmInfo* m_request;
    UI::CUISpriteFrame m_frames;
    UI::CUILabel m_message;
    UI::CUIButton m_ok;
};

}  // namespace App
