#pragma once
// The Confirm page, shared by every menu: asks the question of its menu's request with Yes and No. Yes runs the
// request's yes callback and goes to its yes page; No, or the back action, runs the no callback and goes to the no
// page. It keeps nothing between entries: everything comes from the request. Main thread.

#include "menus/menu.h"
#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/sprite_frame.h"
#include "ui/ui_types.h"

namespace App {

template <typename L>
class CGMConfirm : public CMenuLayer<L> {
public:
    static constexpr uint64_t kYesKey = 0x090d59007da68903ull;
    static constexpr uint64_t kNoKey = 0x6b07081402e06977ull;

    CGMConfirm(IObject* pMenu, L ownId, ConfirmInfo* pRequest) : CMenuLayer<L>(pMenu, ownId, nullptr), m_request(pRequest)
    {
    }

    void Init() override
    {
        SetUpLabel(m_message, m_request->m_messageKey, SmallBatch(), UI::kAlignCentre, UI::kAlignCentre, 8.0f, 0.0f,
                   -100.0f);
        m_frames.m_frameCount = 2;
        m_frames.m_sprite.SetMaterial(kFrameMaterial);
        m_frames.Init();
        SetUpFramedButton(m_yes, kYesKey, m_frames, 80.0f, 53.0f, 5.0f);
        SetUpFramedButton(m_no, kNoKey, m_frames, 140.0f, 53.0f, 5.0f);
    }
    void Load() override { m_frames.PostInit(); }
    void Release() override { m_frames.Release(); }
    void OnResize(CPanel*) override
    {
        m_yes.Layout();
        m_no.Layout();
    }

    void OnEnter(int32_t /*previous*/) override
    {
        m_message.m_textKey = m_request->m_messageKey;
        m_message.Init();
        m_yes.Reset();
        m_no.Reset();
    }

    bool Update(int32_t* pNext, ConfirmInfo* /*pRequest*/) override
    {
        if (m_yes.UpdateInput()) {
            if (m_request->m_yesCallback) {
                m_request->m_yesCallback();
            }
            *pNext = m_request->m_yesPage;
            PlaySelectSound();
            return true;
        }
        if (m_no.UpdateInput() || IsBackActive()) {
            if (m_request->m_noCallback) {
                m_request->m_noCallback();
            }
            *pNext = m_request->m_noPage;
            PlayBackSound();
            return true;
        }
        return false;
    }

    void Render() override
    {
        m_message.Render(nullptr);
        m_yes.Render();
        m_no.Render();
        m_frames.m_sprite.Draw(UI::kSpritePlain, true);
    }

    ConfirmInfo* m_request;
    UI::CUISpriteFrame m_frames;
    UI::CUILabel m_message;
    UI::CUIButton m_yes;
    UI::CUIButton m_no;
};

}  // namespace App
