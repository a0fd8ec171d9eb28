/*
 * Tests a two-line data row by itself, without a list around it. The fixture lends the row a text
 * batch and a sprite frame, gives it an index and records what its two callbacks report. Step
 * feeds one frame of pointer and button state, and the row's state carries over from one step to
 * the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/data_box.h"
#include "ui/ui_resources.h"
#include "ui/ui_text.h"
#include "ui_test_env.h"

namespace {

// A two-line row at {100, 100, 400, h} on its own.
class DataBoxTest : public UITest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        PrepareBatch(m_batch, 128);
        m_frame.m_frameCount = 1;
        m_frame.Init();
        m_box.m_text = &m_batch;
        m_box.m_frame = &m_frame;
        // Any index would do; 4 is what both callbacks are expected to hand back.
        m_box.m_rowIndex = 4;
        m_box.m_clickCallback = [this](int32_t row) { m_clicks.push_back(row); };
        m_box.m_doubleClickCallback = [this](int32_t row) { m_doubleClicks.push_back(row); };
        m_box.Reset();
        m_box.Layout(nullptr);
        // Layout has worked out the height, so it is kept while the rest of the rectangle is
        // replaced.
        m_box.m_bounds = {100.0f, 100.0f, 400.0f, m_box.m_bounds.h};
    }
    void TearDown() override
    {
        m_box.Release();
        m_batch.Release();
        UiTest::TearDown();
    }

    void Step(bool inside, bool left, bool doubleClick = false)
    {
        // The first point is inside the row, which spans y 100 to 131; the second is clear of it
        // on both axes.
        MoveTo(inside ? 200.0f : 600.0f, inside ? 110.0f : 500.0f);
        Button(App::kMouseLeft, left);
        if (doubleClick) {
            // Button conveys just up or down, so the double click is flagged on the device
            // directly.
            m_device.m_mouseDoubleClicked.set(App::kMouseLeft);
        }
        Frame([&] { m_box.Update(); });
    }

    UI::CUIText m_batch;
    UI::CUISpriteFrame m_frame;
    UI::CUIDataBox<2> m_box;
    std::vector<int32_t> m_clicks;
    std::vector<int32_t> m_doubleClicks;
};

TEST_F(DataBoxTest, RowHeightIsTwoLineTopsAndTwoLineHeights)
{
    // Size 8 on the 16-pixel font: glyph scale 0.5, a line of (9 + 2) × 0.5.
    EXPECT_FLOAT_EQ(m_box.m_bounds.h, 20.0f + 2.0f * 5.5f);
}

TEST_F(DataBoxTest, SelectedRowIgnoresClicksButNotDoubleClicks)
{
    struct StepCase {
        bool inside;
        bool left;
        bool doubleClick;
        int state;
    };
    const StepCase script[] = {
        {false, true, false, UI::kStateIdle},    // pressed outside...
        {true, true, false, UI::kStateIdle},     // ...and brought over the row: not selected
        {true, false, false, UI::kStateHovered},
        {true, true, false, UI::kStatePressed},  // selected
        {true, false, false, UI::kStatePressed},
        {true, true, false, UI::kStatePressed},  // a single click on a selected row does nothing
        {true, false, false, UI::kStatePressed},
        {true, true, true, UI::kStatePressed},   // a double click reports again
    };
    // The steps are one continuous sequence: reordering or dropping one changes what the following
    // ones mean.
    for (const StepCase& s : script) {
        Step(s.inside, s.left, s.doubleClick);
        EXPECT_EQ(m_box.m_state, s.state);
    }
    // One report for the fourth step, where the press began on the row; neither the dragged press
    // nor the later ones add another.
    EXPECT_EQ(m_clicks, std::vector<int32_t>{4});
    EXPECT_EQ(m_doubleClicks, std::vector<int32_t>{4});
}

TEST_F(DataBoxTest, EmptyValuesDrawOnlyTheLines)
{
    m_box.m_lines[0].text = u"World";
    m_box.m_lines[1].text = u"Seed";
    m_box.Render(nullptr);
    EXPECT_EQ(m_batch.GlyphCount(), 9u);
    // The frame's own sprite instances, counted apart from the nine letters of "World" and "Seed".
    EXPECT_EQ(m_frame.m_sprite.InstanceCount(), 9u);
    m_box.m_values[1].size = 8.0f;
    m_box.m_values[1].text = u"42";
    m_box.Render(nullptr);
    // The batch was not emptied in between, so the second draw adds to the first: 5 + 4 letters
    // and the 2 digits of "42".
    EXPECT_EQ(m_batch.GlyphCount(), 9u + 11u);
}

}  // namespace
