#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/checkbox.h"
#include "ui/label.h"
#include "ui/select_text.h"
#include "ui/toggle_text.h"
#include "ui/ui_resources.h"
#include "ui/ui_sound.h"
#include "ui/ui_text.h"
#include "ui_test_env.h"

namespace {

using UI::Rect;

// Rows drawn on their own, their hit box at {100, 100, 200, 20}, text into a batch of size 16.
class WidgetTest : public UITest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        PrepareBatch(m_batch, 256);
        UI::SetSoundPlayer([this](Audio::CAudioSource* pSource) { m_played.push_back(pSource); });
    }
    void TearDown() override
    {
        UI::SetSoundPlayer({});
        m_batch.Release();
        UiTest::TearDown();
    }

    void Prepare(UI::CUIOption& row)
    {
        row.m_text = &m_batch;
        row.m_style.size = 16.0f;
        row.m_selectSound = Select();
        row.m_backSound = Back();
        row.Init();
        row.Reset();
        row.m_bounds = {100.0f, 100.0f, 200.0f, 20.0f};
    }

    // One frame of the row's update with the pointer inside or outside and the buttons as given.
    void Step(UI::CUIOption& row, bool inside, bool left, bool right = false)
    {
        MoveTo(inside ? 150.0f : 500.0f, inside ? 110.0f : 500.0f);
        Button(App::kMouseLeft, left);
        Button(App::kMouseRight, right);
        Frame([&] { row.Update(); });
    }

    Audio::CAudioSource* Select() { return reinterpret_cast<Audio::CAudioSource*>(&m_selectTag); }
    Audio::CAudioSource* Back() { return reinterpret_cast<Audio::CAudioSource*>(&m_backTag); }

    UI::CUIText m_batch;
    std::vector<Audio::CAudioSource*> m_played;
    int m_selectTag = 0;
    int m_backTag = 0;
};

TEST_F(WidgetTest, SelectTextFiresOncePerPressThatBeginsOverIt)
{
    UI::CUISelectText row;
    int fired = 0;
    row.m_primaryCallback = [&fired] { ++fired; };
    Prepare(row);
    struct StepCase {
        bool inside;
        bool left;
        int state;
        int fired;
    };
    const StepCase script[] = {
        {true, true, UI::kStateIdle, 0},      // held when the page was entered: ignored
        {true, false, UI::kStateHovered, 0},  // released once
        {true, true, UI::kStatePressed, 1},   // a press over the row fires
        {true, true, UI::kStatePressed, 1},   // holding does not fire again
        {true, false, UI::kStateHovered, 1},  // released over the row: hovered
        {true, true, UI::kStatePressed, 2},
        {false, false, UI::kStateIdle, 2},    // released elsewhere: idle
        {false, true, UI::kStateIdle, 2},     // a press elsewhere...
        {true, true, UI::kStateIdle, 2},      // ...dragged onto the row fires nothing
        {true, false, UI::kStateHovered, 2},
    };
    int step = 0;
    for (const StepCase& s : script) {
        Step(row, s.inside, s.left);
        EXPECT_EQ(row.m_state, s.state) << "step " << step;
        EXPECT_EQ(fired, s.fired) << "step " << step;
        ++step;
    }
    EXPECT_EQ(m_played, std::vector<Audio::CAudioSource*>(2, Select()));

    row.m_state = UI::kStateDisabled;
    Step(row, true, true);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(row.IsEnabled());
}

TEST_F(WidgetTest, ToggleStepsAndWrapsBothWays)
{
    UI::ToggleTextData<3> choices;
    UI::CUIToggleText toggle;
    toggle.m_list = &choices;
    int forward = 0;
    int backward = 0;
    toggle.m_primaryCallback = [&forward] { ++forward; };
    toggle.m_secondaryCallback = [&backward] { ++backward; };
    Prepare(toggle);
    Step(toggle, true, false);
    toggle.m_index = 2;
    Step(toggle, true, true);
    EXPECT_EQ(toggle.m_index, 0u);
    Step(toggle, true, false);
    Step(toggle, true, false, true);
    EXPECT_EQ(toggle.m_index, 2u);
    EXPECT_EQ(forward, 1);
    EXPECT_EQ(backward, 1);
    EXPECT_EQ(m_played, (std::vector<Audio::CAudioSource*>{Select(), Back()}));

    toggle.m_index = 7;
    toggle.ClampIndex();
    EXPECT_EQ(toggle.m_index, 2u);
}

TEST_F(WidgetTest, NumericToggleShowsItsValueRightAligned)
{
    UI::CUIToggleText toggle;
    toggle.m_numeric = 1;
    toggle.m_min = 4;
    toggle.m_max = 36;
    Prepare(toggle);
    EXPECT_EQ(toggle.Count(), 33u);
    EXPECT_EQ(toggle.ValueText(), u"4");
    toggle.Render(nullptr);
    ASSERT_EQ(m_batch.GlyphCount(), 1u);  // no caption, one digit
    const UI::Transform2D& digit = m_batch.Instance(0)->transform;
    EXPECT_FLOAT_EQ(digit.tx + digit.a, 0.0f + 200.0f - 400.0f);  // right edge on the row rectangle's right edge
}

TEST_F(WidgetTest, CheckboxTicksOnPrimaryOnlyAndDrawsItsMark)
{
    UI::CUICheckbox box;
    int changes = 0;
    box.m_primaryCallback = [&changes] { ++changes; };
    Prepare(box);
    box.m_takesSecondary = 1;  // even so, a secondary click does nothing
    Step(box, true, false);
    Step(box, true, false, true);
    EXPECT_EQ(box.m_ticked, 0);
    EXPECT_EQ(changes, 0);
    Step(box, true, false);
    Step(box, true, true);
    EXPECT_EQ(box.m_ticked, 1);
    EXPECT_EQ(changes, 1);

    box.Render(nullptr);  // applies the pressed style; its draw empties the box sprite
    box.AppendBox(nullptr);
    ASSERT_EQ(box.m_box.InstanceCount(), 2u);
    UI::SpriteInstance mark;
    box.m_box.ReadInstance(1, mark);
    EXPECT_FLOAT_EQ(mark.uv.u, 0.5f);
    // Pressed, the caption grows by 3 % and the box twice as much; its right edge stays on the row's.
    EXPECT_FLOAT_EQ(box.m_boxParams.scale, 1.06f);
    EXPECT_FLOAT_EQ(mark.transform.a, 2.5f * 1.06f);
    EXPECT_FLOAT_EQ(mark.transform.tx + 12.5f * 1.06f, 200.0f - 400.0f);
    box.Release();
}

TEST_F(WidgetTest, HitBoxesIgnoreTheHoverGrowthButLabelsMeasureTheirScale)
{
    UI::CUISelectText row;
    Prepare(row);
    row.m_localText.m_text = u"Options";
    row.m_localText.m_length = 7;
    row.Layout(nullptr);
    const Rect idle = row.m_bounds;
    row.m_state = UI::kStatePressed;
    row.Render(nullptr);
    EXPECT_FLOAT_EQ(row.m_style.scale, 1.03f);
    row.Layout(nullptr);
    EXPECT_FLOAT_EQ(row.m_bounds.w, idle.w);

    UI::CUILabel label;
    Prepare(label);
    label.m_localText.m_text = u"Options";
    label.m_localText.m_length = 7;
    label.Layout(nullptr);
    const float single = label.m_bounds.w;
    label.m_style.scale = 2.0f;
    label.Layout(nullptr);
    EXPECT_FLOAT_EQ(label.m_bounds.w, 2.0f * single);
    label.m_hidden = 1;
    const uint32_t before = m_batch.GlyphCount();
    label.Render(nullptr);
    EXPECT_EQ(m_batch.GlyphCount(), before);
}

// A row that records the focus it is given.
class CProbeRow : public UI::CUIOption {
public:
    bool IsEnabled() override { return m_enabled; }
    void Focus() override { ++m_focused; }
    bool m_enabled = false;
    int m_focused = 0;
};

TEST_F(WidgetTest, FocusRequestsWalkTheRingToTheNextEnabledRow)
{
    CProbeRow a;
    CProbeRow b;
    CProbeRow c;
    a.m_next = &b;
    b.m_next = &c;
    c.m_next = &a;
    c.m_enabled = true;
    a.RequestFocus();
    a.Update();
    EXPECT_EQ(c.m_focused, 1);
    EXPECT_EQ(a.m_focusRequest, 0);

    // The only enabled row of the ring gets its own request back.
    c.RequestFocus();
    c.Update();
    EXPECT_EQ(c.m_focused, 2);

    // Nothing enabled: one turn of the ring, then the request is dropped.
    c.m_enabled = false;
    a.RequestFocus();
    a.Update();
    EXPECT_EQ(a.m_focusRequest, 0);
    EXPECT_EQ(c.m_focused, 2);

    // No next row: ignored, and the flag is still cleared.
    CProbeRow alone;
    alone.RequestFocus();
    alone.Update();
    EXPECT_EQ(alone.m_focusRequest, 0);
}

}  // namespace
