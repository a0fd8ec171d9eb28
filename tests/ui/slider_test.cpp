/*
 * Tests a slider row from the arithmetic of its value up to dragging with the pointer. ApplyKnob
 * turns the knob position into a rounded value, its text and a snapped knob, and calls the change
 * callback; SetValue does the same for stored values without a call. Step updates before it draws,
 * so each Update tests the pointer against the rectangles of the previous draw. Notifications and
 * sounds are recorded in order, which shows when each was raised.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/slider.h"
#include "ui/ui_resources.h"
#include "ui/ui_sound.h"
#include "ui/ui_text.h"
#include "ui_test_env.h"

namespace {

// A slider row across the viewport at y 100, 20 high, inset 20: its 300-pixel track runs from x 480 to 780, and
// the knob starts half-way.
class SliderTest : public UITest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        PrepareBatch(m_batch, 128);
        m_slider.m_text = &m_batch;
        m_slider.m_style.offsetX = 20.0f;
        // The sounds are just two distinct addresses to compare. No audio source stands behind
        // them, so they must not be dereferenced; the player installed below only records the
        // pointers.
        m_slider.m_selectSound = reinterpret_cast<Audio::CAudioSource*>(&m_selectTag);
        m_slider.m_backSound = reinterpret_cast<Audio::CAudioSource*>(&m_backTag);
        m_slider.m_changeCallback = [this] { m_notified.push_back(m_slider.m_value); };
        UI::SetSoundPlayer([this](Audio::CAudioSource* pSource) { m_played.push_back(pSource); });
    }
    void TearDown() override
    {
        // The player captures this fixture, so it is removed before the fixture goes away.
        UI::SetSoundPlayer({});
        m_slider.Release();
        m_batch.Release();
        UiTest::TearDown();
    }

    // Kept apart from SetUp so that a test can work on the value alone, without Init or a draw.
    void Start()
    {
        m_slider.Init();
        m_slider.Reset();
        m_slider.SetValue(0.5f);
        m_slider.m_bounds = {0.0f, 100.0f, 800.0f, 20.0f};
        // The first draw sets the track and knob rectangles that the first Step relies on.
        m_slider.Render(nullptr);
    }

    // One frame at (x, y) with the left button as given, then a draw so the hit rectangles follow the knob.
    void Step(float x, float y, bool down)
    {
        MoveTo(x, y);
        Button(App::kMouseLeft, down);
        Frame([&] {
            m_slider.Update();
            m_slider.Render(nullptr);
        });
    }

    UI::CUIText m_batch;
    UI::CUISlider m_slider;
    std::vector<float> m_notified;
    std::vector<Audio::CAudioSource*> m_played;
    int m_selectTag = 0;
    int m_backTag = 0;
};

TEST_F(SliderTest, KnobValuesAreRoundedToThePrecision)
{
    struct Case {
        float min;
        float max;
        int32_t precision;
        float knob;
        float value;
        std::u16string text;
    };
    // Second case: 50 + 0.5 x 75 = 87.5, rounded to 88, and the knob moves to 38 / 75, about
    // 0.507. Third case: 123 becomes 120 and the knob 0.12.
    const Case cases[] = {
        {0.0f, 1.0f, 2, 0.456f, 0.46f, u"0.46"},
        {50.0f, 125.0f, 0, 0.5f, 88.0f, u"88"},        // halves round away from zero
        {0.0f, 1000.0f, -1, 0.123f, 120.0f, u"120"},   // below zero: tens, printed without decimals
        {-1.0f, 1.0f, 2, 0.4999995f, 0.0f, u"0.00"},   // -0.000001 is stored and printed as 0
    };
    for (const Case& c : cases) {
        m_slider.m_min = c.min;
        m_slider.m_max = c.max;
        m_slider.m_precision = c.precision;
        m_slider.m_knobPosition = c.knob;
        m_slider.ApplyKnob();
        EXPECT_FLOAT_EQ(m_slider.m_value, c.value) << c.knob;
        // Checked separately because -0 and 0 compare equal as floats.
        EXPECT_FALSE(std::signbit(m_slider.m_value));
        EXPECT_EQ(m_slider.m_valueText, c.text);
        EXPECT_FLOAT_EQ(m_slider.m_knobPosition, (c.value - c.min) / (c.max - c.min));  // the knob snaps
    }
}

TEST_F(SliderTest, StoredValuesNotifyNothingUntilTheFirstDrag)
{
    Start();
    // Beyond the maximum of 1, so it is clamped, and the callback stays silent.
    m_slider.SetValue(2.0f);
    EXPECT_FLOAT_EQ(m_slider.m_value, 1.0f);
    EXPECT_EQ(m_slider.m_valueText, u"1.00");
    EXPECT_TRUE(m_notified.empty());
    // A drag that ends on the same value still reports it once.
    m_slider.m_knobPosition = 1.0f;
    m_slider.ApplyKnob();
    // The second call brings the same value again and must add no report.
    m_slider.ApplyKnob();
    EXPECT_EQ(m_notified, std::vector<float>{1.0f});
}

TEST_F(SliderTest, TrackPressJumpsThenDragsAndReleasePlaysBack)
{
    Start();
    EXPECT_FLOAT_EQ(m_slider.m_trackRect.x, 480.0f);
    EXPECT_FLOAT_EQ(m_slider.m_trackRect.w, 300.0f);
    Step(480.0f, 110.0f, false);
    Step(480.0f, 110.0f, true);  // the far left of the track
    EXPECT_FLOAT_EQ(m_slider.m_value, 0.0f);
    EXPECT_EQ(m_slider.m_partStates[UI::CUISlider::kPartTrack], UI::kStatePressed);
    // 630 is 150 pixels into the 300-pixel track. The press has become a drag of the knob, which
    // is why the knob's part is the pressed one.
    Step(630.0f, 110.0f, true);  // dragged half-way
    EXPECT_FLOAT_EQ(m_slider.m_value, 0.5f);
    EXPECT_EQ(m_slider.m_partStates[UI::CUISlider::kPartKnob], UI::kStatePressed);
    Step(630.0f, 110.0f, false);
    Step(630.0f, 110.0f, false);
    // One report per change: neither the release nor the idle frame after it adds any.
    EXPECT_EQ(m_notified, (std::vector<float>{0.0f, 0.5f}));
    const std::vector<Audio::CAudioSource*> expected = {m_slider.m_selectSound, m_slider.m_backSound};
    EXPECT_EQ(m_played, expected);
}

TEST_F(SliderTest, KnobDragsFromWhereItWasGrabbed)
{
    Start();
    // The knob sits at 0.5: 12.5 pixels wide around x 630.
    EXPECT_FLOAT_EQ(m_slider.m_knobRect.x, 630.0f - 6.25f);
    Step(632.0f, 110.0f, false);
    EXPECT_EQ(m_slider.m_partStates[UI::CUISlider::kPartKnob], UI::kStateHovered);
    // Grabbed 2 pixels right of the centre. Moving 30 pixels adds 30 / 300 = 0.1; were the centre
    // to jump to the pointer, 182 / 300 would round to 0.61.
    Step(632.0f, 110.0f, true);
    Step(662.0f, 110.0f, true);
    EXPECT_FLOAT_EQ(m_slider.m_value, 0.6f);
}

TEST_F(SliderTest, PressOnTheCaptionDoesNotGrabTheKnob)
{
    Start();
    Step(50.0f, 110.0f, false);
    Step(50.0f, 110.0f, true);
    EXPECT_EQ(m_slider.m_partStates[UI::CUISlider::kPartText], UI::kStatePressed);
    // Passes over the knob with the button still down, then 70 pixels on: a grab here would have
    // changed the value.
    Step(630.0f, 110.0f, true);
    Step(700.0f, 110.0f, true);
    EXPECT_FLOAT_EQ(m_slider.m_value, 0.5f);
    EXPECT_TRUE(m_notified.empty());

    // Disabling the caption's part reaches the knob too, and the pointer resting on the knob does
    // not turn it to hovered.
    m_slider.SetPartState(UI::kStateDisabled, UI::CUISlider::kPartText);
    Step(630.0f, 110.0f, false);
    EXPECT_EQ(m_slider.m_partStates[UI::CUISlider::kPartKnob], UI::kStateDisabled);
    EXPECT_FALSE(m_slider.IsEnabled());
}

}  // namespace
