/*
 * Draws a tick box beside the inherited select text and flips it on a primary click. Render draws
 * the row first, then rebuilds the box from the row's current style, so a style change reaches
 * both in the same frame. The box sprite is separate from the row's text and has its own set-up
 * and release steps.
 */
#include "ui/checkbox.h"

#include "core/hash_name.h"
#include "ui/ui_sound.h"

namespace UI {

namespace {

constexpr uint64_t kBoxSheetKey = HashName(std::string_view("ui_box_sheet"));
constexpr uint64_t kBoxSheetReadStencilKey = HashName(std::string_view("ui_box_sheet_rstencil"));
constexpr float kBoxSize = 2.5f;  // units: 25 pixels
constexpr UVRect kBoxCell{0.0f, 0.0f, 0.5f, 0.5f};
constexpr UVRect kTickCell{0.5f, 0.0f, 0.5f, 0.5f};

}  // namespace

void CUICheckbox::Init()
{
    CUISelectText::Init();
    m_box.m_instanced = 1;
    m_box.m_textured = 1;
    // The box is appended anew every frame it is drawn.
    m_box.m_dynamicInstances = 1;
    // One instance for the box and one for the tick, the most a single AppendBox adds.
    m_box.m_instanceCapacity = 2;
    m_box.SetMaterial(kBoxSheetKey);
    m_box.SetReadStencilMaterial(kBoxSheetReadStencilKey);
    m_box.Init();
}

void CUICheckbox::PostInit()
{
    m_box.PostInit();
}

void CUICheckbox::Release()
{
    m_box.Release();
}

bool CUICheckbox::OnPrimary()
{
    // A row that is already pressed refuses the click, so the tick flips once per press.
    if (m_state == kStatePressed) {
        return false;
    }
    PlaySound(m_selectSound);
    m_state = kStatePressed;
    // Flipped before the callback runs, so the callback reads the new value.
    m_ticked = m_ticked == 0 ? 1 : 0;
    if (m_primaryCallback) {
        m_primaryCallback();
    }
    return true;
}

void CUICheckbox::Layout(const Rect* pClip)
{
    CUISelectText::Layout(pClip);
    m_boxParams.offsetX = m_style.offsetX;
    m_boxParams.rotation = m_style.rotation;
    m_boxParams.colour = {m_style.r, m_style.g, m_style.b, m_style.a};
}

void CUICheckbox::AppendBox(const Rect* pClip)
{
    m_boxParams.hAlign = kAlignEnd;
    m_boxParams.vAlign = kAlignCentre;
    m_boxParams.offsetX = m_style.offsetX;
    m_boxParams.rotation = m_style.rotation;
    m_boxParams.offsetY = 0.0f;
    m_boxParams.width = kBoxSize;
    m_boxParams.height = kBoxSize;
    // Doubles the row's growth around 1: a row scale of 1.025 gives 0.025 * 2 + 1 = 1.05.
    m_boxParams.scale = (m_style.scale - 1.0f) * 2.0f + 1.0f;
    m_boxParams.colour = {m_style.r, m_style.g, m_style.b, m_style.a};
    m_box.ApplyParams(m_boxParams);
    const Rect place = ValueRect(pClip);
    m_box.Layout(&place, &m_boxRect);
    m_box.AddInstance(m_box.m_transform, m_box.m_colour, kBoxCell);
    if (m_ticked != 0) {
        m_box.AddInstance(m_box.m_transform, m_box.m_colour, kTickCell);
    }
}

void CUICheckbox::Render(const Rect* pClip)
{
    CUISelectText::Render(pClip);
    AppendBox(pClip);
    m_box.Draw(kSpriteReadStencil, true);
}

}  // namespace UI
