/*
 * Turns the pawn's vitals record into text. Render fetches the record once, decodes its floats at
 * fixed offsets, formats them as percentages or seconds and adds the strings to the panel batch,
 * which the display draws later. The countdown strings are added only when the record's
 * signal-lost byte is non-zero.
 */
#include "hud/hud_vitals.h"

#include <cmath>
#include <cstdio>

#include "core/utf.h"
#include "hud/hud_text.h"
#include "network/wire_bytes.h"
#include "player/pawn_parts.h"
#include "ui/option.h"
#include "ui/ui_text.h"

namespace Actors {

namespace {

std::u16string Joined(const Util::CLocalText& label, const std::u16string& value)
{
    return std::u16string(UI::TextOf(label)) + value;
}

}  // namespace

CHUDVitals::CHUDVitals(IObject* pOwner)
    : CComponent(pOwner), m_signalLabel(pOwner), m_levelLabel(pOwner), m_countdownTitle(pOwner), m_damage(pOwner)
{
}

void CHUDVitals::Init()
{
    m_style = UI::TextStyle{};
    m_style.hAlign = UI::kAlignStart;
    m_style.vAlign = UI::kAlignEnd;
    m_style.size = 8.0f;
    m_style.offsetX = 20.0f;
    m_style.offsetY = 20.0f;
    m_text = HudText(kHudTextPanels);
    m_damage.Init();
    m_signalLabel.SetKey(kSignalKey);
    m_levelLabel.SetKey(kLevelKey);
    m_countdownTitle.SetKey(kCountdownKey);
}

std::u16string CHUDVitals::PercentText(float fraction)
{
    // 0.125 gives 12.5, which rounds to 13 and reads 13%.
    return Util::Utf8ToWide(std::to_string(std::lround(fraction * 100.0f))) + u"%";
}

std::u16string CHUDVitals::CountdownText(float seconds)
{
    char text[32];
    const double c = seconds;
    // Above 9.99 two decimals would round up to 10.00 or more, so one decimal takes over: 9.995
    // reads 10.0 and 12.34 reads 12.4, while 0.001 still reads 0.01.
    if (c > 9.99) {
        std::snprintf(text, sizeof(text), "%.1f", std::ceil(10.0 * c) / 10.0);
    } else {
        std::snprintf(text, sizeof(text), "%.2f", std::ceil(100.0 * c) / 100.0);
    }
    return Util::Utf8ToWide(text);
}

void CHUDVitals::Render()
{
    // Drawn before the null test, so the damage indicator does not depend on the vitals or the
    // panel batch.
    m_damage.Render();
    if (m_vitals == nullptr || m_text == nullptr) {
        return;
    }
    const auto record = m_vitals->Record();
    // Alignment and offsets are overwritten below, so from m_style only the size and the untouched
    // defaults take effect.
    UI::TextStyle style = m_style;
    style.hAlign = UI::kAlignStart;
    style.vAlign = UI::kAlignEnd;
    style.offsetX = 20.0f;
    style.offsetY = 45.0f;
    m_text->ApplyStyle(style).AddString(
        Joined(m_signalLabel, PercentText(Network::GetF32(record.data() + kVitalsSignalAt))));
    style.offsetY = 10.0f;
    m_text->ApplyStyle(style).AddString(
        Joined(m_levelLabel, PercentText(Network::GetF32(record.data() + kVitalsLevelAt))));
    if (record[kVitalsSignalLostAt] == 0) {
        return;
    }
    style.hAlign = UI::kAlignCentre;
    style.vAlign = UI::kAlignCentre;
    style.offsetX = 0.0f;
    style.offsetY = -20.0f;
    m_text->ApplyStyle(style).AddString(UI::TextOf(m_countdownTitle));
    style.offsetY = 20.0f;
    m_text->ApplyStyle(style).AddString(CountdownText(Network::GetF32(record.data() + kVitalsCountdownAt)));
}

}  // namespace Actors
