/*
 * Samples the local pawn's position and view angles into plain floats in Update and turns them
 * into text in Render, so drawing does not touch the pawn. Init sets the batch's capacity before
 * initialising it and keeps a copy of the font's style, from which Render builds its own. m_shown
 * gates both the sampling and the drawing.
 */
#include "hud/hud_debug.h"

#include <cstdio>

#include "core/utf.h"
#include "core/version.h"
#include "platform/input_controls.h"
#include "player/life.h"
#include "player/player_pawn.h"
#include "ui/ui_resources.h"

namespace Actors {

namespace {

constexpr uint32_t kTextKind = 9;
constexpr float kTextSize = 6.0f;

}  // namespace

void CHUDDebug::Init()
{
    m_text.m_capacity = kGlyphCapacity;
    UI::CUIResources::Get().ApplySystemFont(kTextKind, m_text);
    m_text.Init();
    m_style = m_text.m_style;
    m_style.size = kTextSize;
}

void CHUDDebug::Reset()
{
    m_shown = 0;
    m_pX = m_pY = m_pZ = 0.0f;
    m_rX = m_rY = 0.0f;
}

std::u16string CHUDDebug::Fixed2(float value)
{
    // The longest finite float needs a sign, 39 digits, the point and two decimals: 43 characters
    // and the terminator, so 64 is enough.
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(value));
    return Util::Utf8ToWide(text);
}

void CHUDDebug::Update()
{
    if (CInputControls::Get().IsActionActive(CInputControls::kActionDebugLines)) {
        m_shown ^= 1;
    }
    if (m_shown == 0 || m_life == nullptr) {
        return;
    }
    const Life::PawnPtr pawn = m_life->LocalPawn();
    // With no pawn the last sampled values stay and go on being drawn.
    if (pawn == nullptr) {
        return;
    }
    const Math::Vector4 position = pawn->Position();
    const Math::Vector4 euler = pawn->Euler();
    m_pX = position.x;
    // From centre to feet: half of 1.95 is 0.975, so a centre at y = 10 reads as 9.025.
    m_pY = position.y - 0.5f * kPawnHeight;
    m_pZ = position.z;
    m_rX = euler.x;
    m_rY = euler.y;
}

void CHUDDebug::Render()
{
    if (m_shown == 0) {
        return;
    }
    UI::TextStyle style = m_style;
    style.hAlign = UI::kAlignStart;
    style.vAlign = UI::kAlignStart;
    const auto add = [&](const char16_t* pName, float value, float x, float y) {
        style.offsetX = x;
        style.offsetY = y;
        m_text.ApplyStyle(style).AddString(pName + Fixed2(value));
    };
    add(u"pX: ", m_pX, 20.0f, 20.0f);
    add(u"pY: ", m_pY, 270.0f, 20.0f);
    add(u"pZ: ", m_pZ, 520.0f, 20.0f);
    add(u"rX: ", m_rX, 20.0f, 55.0f);
    add(u"rY: ", m_rY, 270.0f, 55.0f);
    style.hAlign = UI::kAlignEnd;
    style.offsetX = 20.0f;
    style.offsetY = 20.0f;
    m_text.ApplyStyle(style).AddString(u"Version: " + App::VersionToString(kProgramVersion));
    m_text.Draw(m_text.m_material);
}

}  // namespace Actors
