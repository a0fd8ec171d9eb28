/*
 * Lets the user set a number between m_min and m_max by dragging a knob or pressing a bar.
 * m_knobPosition, a fraction from 0 to 1, links the two sides: Update moves it, ApplyKnob turns it
 * into a rounded value, writes the text and notifies the owner, and Render places the fill and
 * knob from it. Update tests the pointer against the rectangles stored by the previous Render, so
 * the bar cannot be grabbed before it has been drawn once. Reset and SetValue go the other way,
 * from value to knob, without a callback.
 */
#include "ui/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/hash_name.h"
#include "ui/ui_input.h"
#include "ui/ui_sound.h"
#include "ui/ui_text.h"

namespace UI {

namespace {

constexpr uint64_t kSpriteKey = HashName(std::string_view("ui_sprite_instanced"));
constexpr uint64_t kSpriteReadStencilKey = HashName(std::string_view("ui_sprite_instanced_rstencil"));
constexpr uint64_t kSpriteWriteStencilKey = HashName(std::string_view("ui_sprite_instanced_wstencil"));

// [state][part]: row text, track, fill, knob.
constexpr StateStyle kSliderStyles[4][4] = {
    {Grey(1.0f, 0.5f), Grey(1.0f, 0.25f), Grey(1.0f, 0.45f), Grey(1.0f, 0.65f)},
    {Grey(1.0f, 0.9f), Grey(1.0f, 0.35f), Grey(1.0f, 0.65f), Grey(1.0f, 0.85f)},
    {Grey(1.0125f, 1.0f), Grey(1.0f, 0.4f), Grey(1.0f, 0.75f), Grey(1.025f, 1.0f)},
    {Grey(1.0125f, 1.0f), Grey(1.0f, 0.4f), Grey(1.0f, 0.75f), Grey(1.03f, 1.0f)},
};

constexpr float kHoverNudge = 1.5f;
constexpr float kFillHeight = 1.25f;
constexpr float kKnobWidth = 1.25f;
constexpr float kKnobHeight = 3.25f;
// Half of kKnobWidth in pixels, 1.25 units × 10 / 2; change the two together.
constexpr float kKnobHalfWidthPixels = 6.25f;
// The bar is easier to hit than it is drawn: its hit rectangles reach the knob's height × 0.45 further.
constexpr float kBarHitGrowth = 3.25f * 10.0f * 0.45f;
constexpr float kValueGap = 15.0f;

}  // namespace

CUISlider::CUISlider() : m_caption(this)
{
    for (int state = 0; state < 4; ++state) {
        for (int part = 0; part < 4; ++part) {
            m_stateStyles[state][part] = kSliderStyles[state][part];
        }
    }
}

void CUISlider::Init()
{
    m_caption.SetKey(m_captionKey);
    m_sprite.m_instanced = 1;
    m_sprite.m_textured = 0;
    m_sprite.m_dynamicInstances = 1;  // the three parts are appended anew every frame
    // One instance for each of track, fill and knob; another part needs more room here.
    m_sprite.m_instanceCapacity = 3;
    m_sprite.SetMaterial(kSpriteKey);
    m_sprite.SetReadStencilMaterial(kSpriteReadStencilKey);
    m_sprite.SetWriteStencilMaterial(kSpriteWriteStencilKey);
    m_sprite.Init();
}

void CUISlider::PostInit()
{
    m_sprite.PostInit();
}

void CUISlider::Release()
{
    m_sprite.Release();
}

float CUISlider::KnobOf(float value) const
{
    // An empty range has no position along the track; the knob rests at its start.
    return m_max > m_min ? (value - m_min) / (m_max - m_min) : 0.0f;
}

void CUISlider::WriteValueText()
{
    char digits[64];
    // printf treats a negative precision as missing and would print six decimals, so it is raised
    // to 0. A precision of -1 rounds to tens and prints "120".
    std::snprintf(digits, sizeof(digits), "%.*f", std::max(m_precision, 0), static_cast<double>(m_value));
    m_valueText.assign(digits, digits + std::char_traits<char>::length(digits));
}

void CUISlider::Reset()
{
    m_clickLatch = 1;
    m_dragging = 0;
    m_dragStartKnob = m_knobPosition;
    // Lies outside ordinary ranges, so the next knob move notifies even if it lands on the same
    // value.
    m_lastNotifiedValue = FLT_MAX;
    // Emptied so that the pointer cannot hit the bar's old place before Render stores the new one.
    m_trackRect = {};
    m_fillRect = {};
    m_knobRect = {};
    for (int part = 0; part < 4; ++part) {
        m_partStates[part] = kStateUnapplied;
        m_lastAppliedStates[part] = kStateUnapplied;
    }
    SetPartState(kStateIdle, kAllParts);
    ApplyPartStyles();
    // std::clamp requires m_min not to exceed m_max; equal limits are fine, and KnobOf then gives
    // 0.
    m_value = std::clamp(m_value, m_min, m_max);
    m_knobPosition = KnobOf(m_value);
    WriteValueText();
}

void CUISlider::SetValue(float value)
{
    // The value is clamped but not rounded: 0.537 with one decimal shows "0.5" while m_value stays
    // 0.537 until the knob is moved. The latch below also ends a drag in progress until the button
    // is released.
    m_value = std::clamp(value, m_min, m_max);
    m_clickLatch = 1;
    m_dragging = 0;
    m_lastNotifiedValue = FLT_MAX;
    m_knobPosition = KnobOf(m_value);
    m_dragStartKnob = m_knobPosition;
    WriteValueText();
}

bool CUISlider::SetPartState(int32_t state, uint32_t part)
{
    return SetPartStates(m_partStates, state, part, kAllParts);
}

void CUISlider::ApplyKnob()
{
    float value = m_min + (m_max - m_min) * m_knobPosition;
    // One step is a unit of the last shown decimal. With range 0 to 2, precision 1 and the knob at
    // 0.37, 0.74 is 7.4 steps, rounds to 7 and becomes 0.7; the knob then snaps to 0.35 unless
    // m_smoothKnob is set.
    const double step = std::pow(static_cast<double>(0.1f), m_precision);
    value = static_cast<float>(std::round(static_cast<double>(value) / step) * step);
    // Rounding -0.3 to whole numbers gives negative zero, which would print as "-0".
    if (std::fabs(value) < 1e-7f) {
        value = 0.0f;
    }
    // Rounding can overshoot a limit that is not a whole step: with a maximum of 0.78 and one
    // decimal, 0.78 rounds to 0.8 and is brought back.
    m_value = std::clamp(value, m_min, m_max);
    if (m_smoothKnob == 0) {
        m_knobPosition = KnobOf(m_value);
    }
    WriteValueText();
    if (m_value != m_lastNotifiedValue || std::isnan(m_value) || std::isnan(m_lastNotifiedValue)) {
        if (m_changeCallback) {
            m_changeCallback();
        }
        // Stored after the callback, so a value the callback sets itself counts as already
        // notified.
        m_lastNotifiedValue = m_value;
    }
}

void CUISlider::Update()
{
    CUIOption::Update();
    // The text part stands for the whole row: disabling it disables the other parts here.
    if (m_partStates[kPartText] == kStateDisabled) {
        SetPartState(kStateDisabled, kAllParts);
        return;
    }
    const Point2 pointer = PointerPosition();
    const ClickTerms clicks = ReadClicks();
    const bool pressed = clicks.primaryPressed;
    const bool held = clicks.primaryHeld;
    const bool insideClip = InsideClip(m_clip, pointer);

    m_clickLatch = (m_clickLatch != 0 && held) ? 1 : 0;
    const bool reachable = insideClip && m_clickLatch == 0;
    // A drag keeps the row pressed even when the pointer leaves it or the clip.
    if (m_dragging != 0 || (reachable && InHitBox(pointer))) {
        m_partStates[kPartText] = held ? kStatePressed : kStateHovered;
    } else {
        // Takes effect from the next frame, because reachable is already computed: a press on a
        // knob or bar outside the caption's hit box can still start a drag below.
        m_clickLatch = (pressed || m_clickLatch != 0) ? 1 : 0;
        m_partStates[kPartText] = kStateIdle;
    }
    const bool overTrack = m_trackRect.Contains(pointer) || m_fillRect.Contains(pointer);
    const bool overKnob = m_knobRect.Contains(pointer);

    // Must come before the flag is cleared, or the release would go unheard.
    if (m_dragging != 0 && !held) {
        PlaySound(m_backSound);
    }
    m_dragging = (m_dragging != 0 && held) ? 1 : 0;

    if (m_dragging != 0 || (reachable && overKnob && held)) {
        m_partStates[kPartKnob] = kStatePressed;
        if (pressed) {
            PlaySound(m_selectSound);
            m_dragStartKnob = m_knobPosition;
            m_dragStartPointer = pointer;
            m_dragging = 1;
        } else if (m_dragging != 0 && m_trackRect.w > 0.0f) {
            // Measured from the press, not from the last frame: ApplyKnob may snap the knob back,
            // and small moves would be lost if they were added one by one. On a 200-pixel track,
            // 30 pixels right of a start at 0.5 gives 0.65.
            m_knobPosition =
                std::clamp((pointer.x - m_dragStartPointer.x) / m_trackRect.w + m_dragStartKnob, 0.0f, 1.0f);
            ApplyKnob();
        }
    } else {
        m_partStates[kPartKnob] = (reachable && overKnob) ? kStateHovered : kStateIdle;
    }

    // Tested after the knob, which overlaps the bar, so a press that just grabbed the knob does
    // not also make it jump.
    if (!overKnob && m_dragging == 0 && reachable && overTrack) {
        if (held) {
            m_partStates[kPartTrack] = kStatePressed;
            m_partStates[kPartFill] = kStatePressed;
            if (pressed && m_trackRect.w > 0.0f) {
                PlaySound(m_selectSound);
                // With the track at x 100 and 200 pixels wide, a press at 150 gives 0.25.
                m_knobPosition = std::clamp((pointer.x - m_trackRect.x) / m_trackRect.w, 0.0f, 1.0f);
                ApplyKnob();
                // Taken after ApplyKnob, so the drag that follows starts from the snapped
                // position.
                m_dragStartKnob = m_knobPosition;
                m_dragStartPointer = pointer;
                m_dragging = 1;
            }
        } else {
            m_partStates[kPartTrack] = kStateHovered;
            m_partStates[kPartFill] = kStateHovered;
        }
    } else {
        m_partStates[kPartTrack] = kStateIdle;
        m_partStates[kPartFill] = kStateIdle;
    }
}

void CUISlider::Layout(const Rect* pClip)
{
    m_clip = pClip;
    MeasureCaption(TextOf(m_caption), pClip);
}

void CUISlider::ApplyPartStyles()
{
    // The null entry is the row text, whose look goes into m_style instead.
    SpriteParams* params[4] = {nullptr, &m_trackParams, &m_fillParams, &m_knobParams};
    for (int part = 0; part < 4; ++part) {
        const int32_t state = m_partStates[part];
        if (state == m_lastAppliedStates[part] || state < kStateDisabled || state > kStatePressed) {
            continue;
        }
        if (part == kPartText) {
            ApplyStateStyle(m_style, m_stateStyles[state][part]);
        } else {
            ApplyStateStyle(*params[part], m_stateStyles[state][part]);
        }
        m_lastAppliedStates[part] = state;
    }
}

Rect CUISlider::AppendPart(const SpriteParams& params, const Rect& place)
{
    Rect placed;
    // Order matters: AddInstance is given the transform and colour the sprite holds after the two
    // calls before it.
    m_sprite.ApplyParams(params);
    m_sprite.Layout(&place, &placed);
    m_sprite.AddInstance(m_sprite.m_transform, m_sprite.m_colour, UVRect{});
    return placed;
}

void CUISlider::Render(const Rect* pClip)
{
    m_clip = pClip;
    ApplyPartStyles();
    const int32_t rowState = m_partStates[kPartText];
    if (m_text != nullptr) {
        TextStyle caption = m_style;
        if (rowState == kStateHovered || rowState == kStatePressed) {
            caption.offsetX += kHoverNudge;
        }
        m_text->ApplyStyle(caption).AddString(TextOf(m_caption), pClip);
    }

    const float clipX = pClip != nullptr ? pClip->x : CurrentViewport().x;
    const Rect row{clipX, m_bounds.y - m_hitMargins[1], m_bounds.w, m_bounds.h + m_hitMargins[1] + m_hitMargins[3]};

    // Fields are set singly because scale and colour come from ApplyPartStyles and must survive.
    m_trackParams.hAlign = kAlignEnd;
    m_trackParams.vAlign = kAlignCentre;
    m_trackParams.offsetX = m_style.offsetX;
    m_trackParams.offsetY = 0.0f;
    m_trackParams.width = m_trackLength;
    m_trackParams.height = 1.0f;
    m_trackRect = AppendPart(m_trackParams, row);

    m_fillParams.hAlign = kAlignStart;
    m_fillParams.vAlign = kAlignCentre;
    m_fillParams.offsetX = 0.0f;
    m_fillParams.offsetY = 0.0f;
    m_fillParams.width = m_trackLength * m_knobPosition;
    m_fillParams.height = kFillHeight;
    m_fillRect = AppendPart(m_fillParams, m_trackRect);

    m_knobParams.hAlign = kAlignStart;
    m_knobParams.vAlign = kAlignCentre;
    // Places the knob's left edge so that its centre marks the value: a 20-unit track at 0.5 gives
    // 93.75, centre 100. At either end the knob overhangs the track by half its width.
    m_knobParams.offsetX = m_trackLength * 10.0f * m_knobPosition - kKnobHalfWidthPixels;
    m_knobParams.offsetY = 0.0f;
    m_knobParams.width = kKnobWidth;
    m_knobParams.height = kKnobHeight;
    m_knobRect = AppendPart(m_knobParams, m_trackRect);

    // Enlarges just the stored hit rectangles, about 7.3 pixels above and below; the instances are
    // already appended at their drawn size.
    for (Rect* pRect : {&m_trackRect, &m_fillRect}) {
        pRect->y -= kBarHitGrowth / 2.0f;
        pRect->h += kBarHitGrowth;
    }

    if (m_text != nullptr) {
        TextStyle value = m_style;
        value.hAlign = kAlignEnd;
        value.vAlign = kAlignCentre;
        value.size = m_style.size - 1.0f;
        value.offsetX = kValueGap;
        value.offsetY = 0.0f;
        // A rectangle of zero width at the track's left edge anchors the number's end there,
        // however many digits it has.
        const Rect beforeTrack{m_trackRect.x, m_bounds.y, 0.0f, m_bounds.h};
        m_text->ApplyStyle(value).AddString(m_valueText, &beforeTrack);
    }
    // Draws the three instances together; they were appended back to front, so the knob covers the
    // fill and the fill the track.
    m_sprite.Draw(kSpriteReadStencil, true);
}

}  // namespace UI
