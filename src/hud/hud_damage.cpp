/*
 * Shows a title and one label per affliction bit, each over a black frame, with a label's random
 * spot chosen at the moment it appears. ShowDamage sets the whole state while ShowAfflictions only
 * adds labels; both work through the m_hidden flags that Render reads. A reset is left as a flag
 * and carried out by the next ShowDamage or Render. Layout should have placed the title before
 * labels are shown, since they are kept clear of its bounds.
 */
#include "hud/hud_damage.h"

#include <cmath>

#include "core/hash_name.h"
#include "core/random.h"
#include "hud/hud_text.h"
#include "ui/text_style.h"
#include "ui/ui_input.h"
#include "ui/ui_text.h"

namespace Actors {

namespace {

constexpr uint64_t kFrameMaterial = HashName(std::string_view("item_bar_frame"));
constexpr float kTitleSize = 6.5f;
constexpr float kLabelSize = 6.0f;
// Vertical room kept free around the title and around each shown label.
constexpr float kTitleBand = 30.0f;
constexpr float kLabelBand = 25.0f;

float Unit(uint64_t draw)
{
    // Scales the 64-bit draw to 0 to 1: 2^63 gives 0.5. The highest draws round up to exactly 1.
    return static_cast<float>(static_cast<double>(draw) * 0x1p-64);
}

float Sign(uint64_t draw)
{
    return (draw & 1u) != 0 ? -1.0f : 1.0f;
}

UI::SpriteParams CentredBlack()
{
    UI::SpriteParams params;
    params.hAlign = UI::kAlignCentre;
    params.vAlign = UI::kAlignCentre;
    params.colour = {0.0f, 0.0f, 0.0f, 1.0f};
    return params;
}

}  // namespace

CHUDDamage::CHUDDamage(IObject* pOwner) : CComponent(pOwner), m_random([] { return Math::RandomU64(); }) {}

void CHUDDamage::Init()
{
    m_text = HudText(kHudTextDamage);
    m_title.m_textKey = kTitleKey;
    m_title.m_style = UI::TextStyle{};
    m_title.m_style.hAlign = UI::kAlignCentre;
    m_title.m_style.vAlign = UI::kAlignCentre;
    m_title.m_style.size = kTitleSize;
    m_title.m_text = m_text;
    m_title.m_hidden = 1;
    m_title.Init();
    for (uint32_t i = 0; i < kAfflictionCount; ++i) {
        UI::CUILabel& label = m_labels[i];
        // Copies the finished title style, so the title has to be set up first; only the size
        // differs.
        label.m_style = m_title.m_style;
        label.m_style.size = kLabelSize;
        label.m_text = m_text;
        label.m_hidden = 1;
        label.m_textKey = kAfflictionKeys[i];
        label.Init();
        // Laid out while still hidden, so that PlaceLabel finds the label's size in its bounds.
        label.Layout(nullptr);
    }
    m_titleFrame = CentredBlack();
    m_labelFrame = CentredBlack();
    m_frame.m_singleInstanceBuffer = 0;
    m_frame.m_dynamicInstances = 1;
    m_frame.m_frameCount = 1 + static_cast<int32_t>(kAfflictionCount);
    m_frame.m_sprite.SetMaterial(kFrameMaterial);
    m_frame.Init();
}

void CHUDDamage::Load()
{
    m_title.Load();
    for (UI::CUILabel& label : m_labels) {
        label.Load();
    }
    m_frame.Load();
}

void CHUDDamage::Release()
{
    m_title.Release();
    for (UI::CUILabel& label : m_labels) {
        label.Release();
    }
    m_frame.Release();
}

void CHUDDamage::Layout()
{
    m_title.m_style.offsetX = 0.0f;
    // A share of the viewport's height, so it has to be worked out again when the window changes
    // size.
    m_title.m_style.offsetY = -kTitleRise * UI::CurrentViewport().h;
    m_title.Layout(nullptr);
}

void CHUDDamage::ShowAfflictions(uint64_t mask)
{
    for (uint32_t i = 0; i < kAfflictionCount; ++i) {
        // A label already on show is passed over and keeps its spot when the same bit comes again.
        if ((mask & (uint64_t{1} << i)) != 0 && m_labels[i].m_hidden != 0) {
            m_labels[i].m_hidden = 0;
            PlaceLabel(i);
        }
    }
}

void CHUDDamage::ShowDamage(bool title, uint64_t mask)
{
    // A reset still waiting has to be carried out first, or the next Render would hide what this
    // call is about to show.
    ApplyPendingReset();
    m_title.m_hidden = title ? 0 : 1;
    for (uint32_t i = 0; i < kAfflictionCount; ++i) {
        if ((mask & (uint64_t{1} << i)) == 0) {
            // Done for the whole mask before any label is placed, so that labels going away no
            // longer take up room in Overlaps.
            m_labels[i].m_hidden = 1;
        }
    }
    ShowAfflictions(mask);
}

void CHUDDamage::ApplyPendingReset()
{
    // The exchange reads and clears the flag in one step, so a request made just afterwards is
    // kept for the next call.
    if (!m_resetPending.exchange(false)) {
        return;
    }
    m_title.m_hidden = 1;
    for (UI::CUILabel& label : m_labels) {
        label.m_hidden = 1;
    }
}

void CHUDDamage::PlaceLabel(uint32_t index)
{
    UI::CUILabel& label = m_labels[index];
    UI::TextStyle style = label.m_style;
    style.hAlign = UI::kAlignCentre;
    style.vAlign = UI::kAlignCentre;
    const UI::Rect viewport = UI::CurrentViewport();
    const float descent = m_text != nullptr ? m_text->ApplyStyle(style).Descent() : 0.0f;
    // A window smaller than the label gives a negative reach, which only mirrors the candidates.
    const float reachX = viewport.w / 2.0f - label.m_bounds.w / 2.0f;
    const float reachY = viewport.h / 2.0f - label.m_bounds.h / 2.0f;
    for (uint32_t attempt = 0; attempt < kPlaceAttempts; ++attempt) {
        const float u1 = Unit(m_random());
        const float u2 = Unit(m_random());
        const float s1 = Sign(m_random());
        const float s2 = Sign(m_random());
        // For a 200 by 40 px label in a 1280 by 720 viewport the reaches are 540 and 340: x falls
        // within 405 px of the centre, and y between 51 and 255 px from it on either side, so the
        // middle band stays free.
        style.offsetX = reachX * 0.75f * u1 * s1;
        style.offsetY = reachY * (0.6f * u2 + 0.15f) * s2;
        if (!Overlaps(index, -(style.offsetY + descent))) {
            break;
        }
    }
    // If no attempt finds a free place, the last candidate is used, so the label appears even when
    // it overlaps.
    label.m_style = style;
    label.Layout(nullptr);
}

bool CHUDDamage::Overlaps(uint32_t index, float lowerEdge) const
{
    const auto within = [lowerEdge](const UI::Rect& bounds, float band) {
        // Only heights are compared: with bounds 20 px high and a band of 25, another label within
        // 45 px vertically counts as overlapping however far to the side it is.
        return std::abs(lowerEdge - bounds.y) <= bounds.h + band;
    };
    // The title's room is kept free even while it is hidden.
    if (within(m_title.m_bounds, kTitleBand)) {
        return true;
    }
    for (uint32_t i = 0; i < kAfflictionCount; ++i) {
        if (i != index && m_labels[i].m_hidden == 0 && within(m_labels[i].m_bounds, kLabelBand)) {
            return true;
        }
    }
    return false;
}

void CHUDDamage::AppendFrame(UI::SpriteParams& params, const UI::CUILabel& label, float marginW, float marginH)
{
    params.offsetX = label.m_style.offsetX;
    params.offsetY = label.m_style.offsetY;
    // Bounds are in pixels and sprite sizes in units of 10 px, so a 200 px label with a margin of
    // 1 gets a 210 px frame.
    params.width = label.m_bounds.w / 10.0f + marginW;
    params.height = label.m_bounds.h / 10.0f + marginH;
    m_frame.m_params = params;
    m_frame.UpdateSlices();
}

void CHUDDamage::Render()
{
    ApplyPendingReset();
    if (m_title.m_hidden == 0) {
        AppendFrame(m_titleFrame, m_title, kTitleMarginW, kTitleMarginH);
        m_title.Render(nullptr);
    }
    for (UI::CUILabel& label : m_labels) {
        if (label.m_hidden == 0) {
            m_labelFrame.colour = {0.0f, 0.0f, 0.0f, 1.0f};
            AppendFrame(m_labelFrame, label, kLabelMarginW, kLabelMarginH);
            label.Render(nullptr);
        }
    }
    // The frames gathered above go out in this one call.
    m_frame.m_sprite.Draw(UI::kSpritePlain, true);
}

}  // namespace Actors
