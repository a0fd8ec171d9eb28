#pragma once
// The row for a real value in a range: a caption on the left, a track with a fill and a knob on the right, and the
// value printed left of the track with a fixed number of decimals. The value is always rounded to those decimals,
// and the change callback reports every new value. A press on the knob drags it from where it was grabbed; a press
// on the track jumps the knob under the pointer and then drags. Main thread.

#include <cfloat>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/option.h"
#include "ui/sprite.h"
#include "util/local_text.h"

namespace UI {

class CUISlider : public CUIOption {
public:
    using CUIOption::Render;
    using Callback = std::function<void()>;

    enum Part : uint32_t { kPartText = 0, kPartTrack = 1, kPartFill = 2, kPartKnob = 3, kAllParts = 5 };

    CUISlider();
    ~CUISlider() override = default;

    void Init() override;
    void PostInit() override;
    void Release() override;
    void Reset() override;
    void Update() override;
    void Layout(const Rect* pClip) override;
    void Render(const Rect* pClip) override;
    bool IsEnabled() override { return m_partStates[kPartText] != kStateDisabled; }

    // Shows a stored value (clamped, not rounded) without running the callback.
    void SetValue(float value);
    // One part, or every part with kAllParts; answers whether anything changed.
    bool SetPartState(int32_t state, uint32_t part);
    // The value from the knob position, rounded to the precision; notifies a change.
    void ApplyKnob();

    uint8_t m_clickLatch = 0;
    uint8_t m_dragging = 0;
    const Rect* m_clip = nullptr;
    uint8_t m_smoothKnob = 0;
    float m_trackLength = 30.0f;
    float m_value = 0.0f;
    float m_lastNotifiedValue = FLT_MAX;
    std::u16string m_valueText;
    int32_t m_precision = 2;
    float m_min = 0.0f;
    float m_max = 1.0f;
    float m_knobPosition = 0.5f;
    float m_dragStartKnob = 0.0f;
    Point2 m_dragStartPointer;
    int32_t m_partStates[4] = {kStateUnapplied, kStateUnapplied, kStateUnapplied, kStateUnapplied};
    int32_t m_lastAppliedStates[4] = {kStateUnapplied, kStateUnapplied, kStateUnapplied, kStateUnapplied};
    StateStyle m_stateStyles[4][4];
    uint64_t m_captionKey = 0;
    Util::CLocalText m_caption;
    Rect m_trackRect;
    Rect m_fillRect;
    Rect m_knobRect;
    SpriteParams m_trackParams;
    SpriteParams m_fillParams;
    SpriteParams m_knobParams;
    CUISprite m_sprite;
    Callback m_changeCallback;

private:
    float KnobOf(float value) const;
    void WriteValueText();
    void ApplyPartStyles();
    // Places one bar part against the rectangle and appends it; answers its pointer-space rectangle.
    Rect AppendPart(const SpriteParams& params, const Rect& place);
};

}  // namespace UI
