/*
 * Draws a centred line of text into the large shared batch, while Update asks for the join exit on
 * every call without waiting for anything.
 */
#include "menus/mm_connecting.h"

#include <string>

#include "menus/menu_widgets.h"
#include "ui/option.h"
#include "ui/ui_text.h"

namespace App {

CMMConnecting::CMMConnecting(IObject* pMenu, CMenuLayer* pParent)
    : CMenuLayer(pMenu, kMainConnecting, pParent), m_text(pMenu)
{
}

void CMMConnecting::Init()
{
    m_style = UI::TextStyle{};
    m_style.hAlign = UI::kAlignCentre;
    m_style.vAlign = UI::kAlignCentre;
    m_text.SetKey(kTextKey);
}

bool CMMConnecting::Update(int32_t* pNext, ConfirmInfo* /*pRequest*/)
{
    *pNext = kMainExitJoin;
    return true;
}

void CMMConnecting::Render()
{
    // The dots go onto a copy, so repeated drawing doesn't lengthen m_text.
    LargeBatch().ApplyStyle(m_style).AddString(std::u16string(UI::TextOf(m_text)) + u"...");
}

}  // namespace App
