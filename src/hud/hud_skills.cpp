/*
 * Builds one skill row out of three labels and two sprite frames and pins it to the right edge of
 * the viewport. Init chooses the texts, materials and frame counts and then lays the row out; Load
 * loads the two frames and lays it out again. The panel that holds the rows does no more here than
 * hand them its owner and fill a pointer table.
 */
#include "hud/hud_skills.h"

#include "core/hash_name.h"
#include "hud/hud_text.h"
#include "player/player_skills.h"
#include "ui/ui_input.h"

namespace Actors {

namespace {

constexpr uint64_t kFrameMaterial = HashName(std::string_view("hud_frame_rounded_hollow"));
// The rounded frame that marks the stencil for the bar's read-stencil frame (its name is misspelt in the set).
constexpr uint64_t kFrameWriteStencilMaterial = HashName(std::string_view("hud_frame_rounded_sencil"));
constexpr uint64_t kBarReadStencilMaterial = HashName(std::string_view("ui_frame_32_rstencil"));

// The style is reset before the three values are set, so nothing from an earlier Init carries
// over.
void SetUpLabel(UI::CUILabel& label, UI::CUIText* pText, uint64_t key, uint32_t hAlign, uint32_t vAlign, float size)
{
    label.m_text = pText;
    label.m_textKey = key;
    label.m_style = UI::TextStyle{};
    label.m_style.hAlign = hAlign;
    label.m_style.vAlign = vAlign;
    label.m_style.size = size;
    label.Init();
}

UI::SpriteParams Centred(UI::Colour colour)
{
    UI::SpriteParams params;
    params.hAlign = UI::kAlignCentre;
    params.vAlign = UI::kAlignCentre;
    // A tenth of the row's width: 400 / 10 = 40.
    params.width = CHUDSkill::kRowWidth / 10.0f;
    params.colour = colour;
    return params;
}

void CreateFrame(UI::CUISpriteFrame& frame, int32_t count)
{
    frame.m_singleInstanceBuffer = 0;
    frame.m_dynamicInstances = 1;
    frame.m_frameCount = count;
    frame.Init();
}

}  // namespace

void CHUDSkill::Init()
{
    m_text = HudText(kHudTextPanels);
    // A row with no bound skill gets text key 0 for its name.
    SetUpLabel(m_name, m_text, m_skill != nullptr ? m_skill->NameKey() : 0, UI::kAlignStart, UI::kAlignStart, 7.0f);
    SetUpLabel(m_level, m_text, kLevelKey, UI::kAlignEnd, UI::kAlignStart, 7.0f);
    SetUpLabel(m_progress, m_text, kProgressKey, UI::kAlignEnd, UI::kAlignEnd, 6.5f);
    m_frameParams = Centred({0.0f, 0.0f, 0.0f, 1.0f});
    m_barParams = Centred({1.0f, 1.0f, 1.0f, 1.0f});
    m_frame.m_sprite.SetMaterial(kFrameMaterial);
    m_frame.SetWriteStencilMaterial(kFrameWriteStencilMaterial);
    CreateFrame(m_frame, 2);
    m_barFrame.m_sprite.SetMaterial(kFrameMaterial);
    m_barFrame.m_sprite.SetReadStencilMaterial(kBarReadStencilMaterial);
    CreateFrame(m_barFrame, 1);
    Layout();
}

void CHUDSkill::Load()
{
    m_frame.Load();
    m_barFrame.Load();
    Layout();
}

void CHUDSkill::Release()
{
    m_frame.Release();
    m_barFrame.Release();
}

void CHUDSkill::Layout()
{
    // 20 px stay free to the right of the row: a 1920-px viewport gives left = 1920 − 420 = 1500.
    const float left = UI::CurrentViewport().w - (kRowWidth + 20.0f);
    m_stripRect = {left, 20.0f, kRowWidth, 25.0f};
    m_rowRect = {left, 20.0f, kRowWidth, 100.0f};
}

CHUDSkills::CHUDSkills(IObject* pOwner) : CComponent(pOwner)
{
    // The rows are default-built without an owner, so it is set here. The table points into this
    // object's own array, which is why a copied table would refer to the wrong panel.
    for (int i = 0; i < kRowCount; ++i) {
        m_rows[i].m_owner = pOwner;
        m_table[i] = &m_rows[i];
    }
}

}  // namespace Actors
