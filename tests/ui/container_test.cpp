/*
 * Checks how a UI container lays out, scrolls, focuses and clips its rows, using stub rows that
 * count their updates, renders and focus calls. Build fills the container and runs Init, PostInit
 * and Reset in that order; each Step then runs one frame of Update and Render with simulated
 * input. Scrolling is read from the vertical bar's value and from the rows' bounds, which the
 * container moves. The container holds plain pointers to rows that the tests own, so the rows must
 * outlive its use of them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/container.h"
#include "ui/text_field.h"
#include "ui/ui_resources.h"
#include "ui_test_env.h"

namespace {

// A row of fixed height that records what its container does with it.
class CTallRow : public UI::CUIOption {
public:
    explicit CTallRow(float height = 50.0f) : m_height(height) {}
    void Update() override
    {
        UI::CUIOption::Update();
        ++m_updates;
    }
    // Sets the height alone; the position is the container's to give, and the tests read it back
    // from m_bounds.
    void Layout(const UI::Rect*) override { m_bounds.h = m_height; }
    void Render(const UI::Rect*) override { ++m_renders; }
    bool IsCapturing() override { return m_capturing; }
    bool IsEnabled() override { return m_enabled; }
    void Focus() override { ++m_focused; }

    float m_height;
    bool m_capturing = false;
    bool m_enabled = true;
    int m_updates = 0;
    int m_renders = 0;
    int m_focused = 0;
};

// A container fitted inside 100-pixel margins: its frame is {100, 100, 600, 400}.
class ContainerTest : public UITest::UiTest {
protected:
    void Build(size_t rowCount)
    {
        m_rows.clear();
        // Sized before the addresses are taken: growing the vector afterwards would leave the
        // container with dangling pointers.
        m_rows.resize(rowCount);
        for (CTallRow& row : m_rows) {
            m_container.m_rows.push_back(&row);
        }
        for (float& margin : m_container.m_margins) {
            margin = 100.0f;
        }
        m_container.Init();
        m_container.PostInit();
        m_container.Reset();
    }
    void TearDown() override
    {
        m_container.Release();
        UiTest::TearDown();
    }
    void Step(const std::function<void()>& extra = {})
    {
        Frame([&] {
            // Runs inside the frame but ahead of Update, so that a wheel value set here is seen by
            // the same frame.
            if (extra) {
                extra();
            }
            m_container.Update();
            m_container.Render();
        });
    }

    UI::CUIContainer m_container;
    std::vector<CTallRow> m_rows;
};

TEST_F(ContainerTest, ShortContentNeverScrolls)
{
    Build(3);
    EXPECT_FLOAT_EQ(m_container.m_frameRect.x, 100.0f);
    EXPECT_FLOAT_EQ(m_container.m_frameRect.h, 400.0f);
    // 150 pixels of rows in a frame of 400: the fraction stops at 1 instead of rising to 400 /
    // 150.
    EXPECT_FLOAT_EQ(m_container.m_verticalBar.m_visibleFraction, 1.0f);
    MoveTo(300.0f, 300.0f);
    Step([&] { m_device.m_wheel = -3.0f; });
    EXPECT_EQ(m_container.m_verticalBar.m_value, 0.0f);
    EXPECT_EQ(m_container.m_verticalBar.m_knobPosition, 0.0f);
    EXPECT_EQ(m_rows[2].m_renders, 1);
    // The frame's top at 100 plus two rows of 50; the wheel has moved nothing.
    EXPECT_FLOAT_EQ(m_rows[2].m_bounds.y, 200.0f);
}

TEST_F(ContainerTest, CapturingRowsAreScrolledIntoViewWithAMargin)
{
    Build(20);  // 1000 pixels of rows in a 400-pixel frame
    EXPECT_FLOAT_EQ(m_container.m_verticalBar.m_visibleFraction, 0.4f);
    Step();
    m_rows[15].m_capturing = true;  // rows 750 to 800 from the top
    Step();
    const float frameBottom = m_container.m_frameRect.y + m_container.m_frameRect.h;
    // The row's bottom, 800 in the content, has to land at 500 - 32 = 468 on screen, so the
    // content is scrolled by 432.
    EXPECT_NEAR(m_rows[15].m_bounds.y + 50.0f, frameBottom - 32.0f, 1e-3f);

    m_rows[15].m_capturing = false;
    // With that scroll, row 3 lies at 100 + 150 - 432 = -182, so this time the container must
    // scroll back up.
    m_rows[3].m_capturing = true;  // now above the top
    Step();
    EXPECT_NEAR(m_rows[3].m_bounds.y, m_container.m_frameRect.y + 32.0f, 1e-3f);
}

TEST_F(ContainerTest, RowsOutsideTheFrameRestButPassFocusOn)
{
    Build(20);
    Step();
    // Row 19 starts 950 pixels down the content, far below the 400 on show.
    EXPECT_EQ(m_rows[19].m_active, 0);
    EXPECT_EQ(m_rows[19].m_updates, 0);
    EXPECT_EQ(m_rows[19].m_renders, 0);
    EXPECT_EQ(m_rows[19].m_next, &m_rows[0]);  // the ring closes from the last row to the first
    m_rows[0].m_enabled = false;
    // The request travels along the ring: row 19 hands it to row 0, which is disabled, so it ends
    // at row 1. Row 19 gives it up although it lies outside the frame.
    m_rows[19].RequestFocus();
    Step();
    EXPECT_EQ(m_rows[19].m_focusRequest, 0);
    EXPECT_EQ(m_rows[1].m_focused, 1);
}

TEST_F(ContainerTest, WheelTrackAndKnobMoveTheContent)
{
    Build(20);
    Step();
    MoveTo(300.0f, 300.0f);
    Step([&] { m_device.m_wheel = -1.0f; });  // toward the user: down the list
    const float wheeled = m_container.m_verticalBar.m_value;
    EXPECT_GT(wheeled, 0.0f);

    // The track runs down the frame's right edge; pressing it puts the knob's centre under the pointer.
    MoveTo(690.0f, 400.0f);
    Button(App::kMouseLeft, true);
    Step();
    Button(App::kMouseLeft, false);
    Step();
    // A reference, so bar.m_value below follows later frames, while pressed keeps a copy of the
    // value at this point.
    const UI::CUIScrollbar& bar = m_container.m_verticalBar;
    // The knob's position counts in pixels from the frame's top; its fraction times the track
    // length is its height, half of which leads to the centre.
    EXPECT_NEAR(m_container.m_frameRect.y + bar.m_knobPosition + bar.m_knobFraction * bar.m_trackLength / 2.0f,
                400.0f, 1e-3f);
    const float pressed = bar.m_value;

    // Dragging the knob down scrolls further down.
    MoveTo(690.0f, 390.0f);
    Button(App::kMouseLeft, true);
    Step();
    MoveTo(690.0f, 420.0f);
    Step();
    Button(App::kMouseLeft, false);
    Step();
    EXPECT_GT(bar.m_value, pressed);
}

TEST_F(ContainerTest, HiddenAndSingleRowsStayOutOfTheRing)
{
    // Filled by hand because Build recreates the rows, which would lose the hidden flags that must
    // be set before Init.
    m_rows.resize(3);
    m_rows[1].m_hidden = 1;
    m_rows[2].m_hidden = 1;
    for (CTallRow& row : m_rows) {
        m_container.m_rows.push_back(&row);
    }
    m_container.Init();
    m_container.PostInit();
    // One visible row gets no next row, not even itself, and the hidden rows add nothing to the
    // content height.
    EXPECT_EQ(m_rows[0].m_next, nullptr);
    EXPECT_EQ(m_rows[1].m_text, nullptr);
    EXPECT_EQ(m_container.m_contentRect.h, 50.0f);
}

TEST_F(ContainerTest, StencilPushesAndPopsBalance)
{
    UI::CUITextField field;
    field.m_captionShown = 0;
    field.m_bounds.h = 30.0f;
    m_container.m_rows.push_back(&field);
    m_container.m_rows.push_back(&m_container.m_separator);
    for (float& margin : m_container.m_margins) {
        margin = 100.0f;
    }
    field.Init();
    m_container.Init();
    m_container.PostInit();
    m_container.Reset();
    Step();
    Step();
    EXPECT_EQ(m_graphics.m_pushes, 4u);  // the container's and the field's, each frame
    EXPECT_EQ(m_graphics.m_stencilRef, 0u);
    EXPECT_EQ(m_graphics.m_underflows, 0u);
    // The container lends its own text batch to the field but gives none to the separator.
    EXPECT_EQ(field.m_text, &m_container.m_text);
    EXPECT_EQ(m_container.m_separator.m_text, nullptr);
    // Released while the field still exists. The list is then emptied because TearDown releases
    // the container again, after this local field has been destroyed.
    m_container.Release();
    m_container.m_rows.clear();  // the field goes before the fixture
}

}  // namespace
