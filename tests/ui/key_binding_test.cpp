/*
 * Exercises a key binding row: the layout of its two cells, the names of bindings, and the capture
 * of a new input by clicking. Step places the pointer and buttons, then updates and draws the row
 * in one frame. A left press on a cell arms a capture on the input device, the row waits, and the
 * next input or an abandonment ends it. Changes to the primary cell arrive in m_reports with the
 * row's slot number.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "ui/key_binding.h"
#include "ui/ui_resources.h"
#include "ui/ui_sound.h"
#include "ui/ui_text.h"
#include "ui_test_env.h"

namespace {

using Binding = App::INPUT_CAPTURE_DATA;

bool Same(Binding a, Binding b)
{
    return a.m_kind == b.m_kind && a.m_code == b.m_code;
}

// A binding row across the viewport at y 100, 30 high, inset 20: the secondary cell spans x 430 to 780 and the
// primary cell x 70 to 420.
class KeyBindingTest : public UITest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        PrepareBatch(m_batch, 128);
        m_row.m_text = &m_batch;
        m_row.m_slot = 7;
        m_row.m_style.offsetX = 20.0f;
        m_row.m_primaryChange = [this](int32_t slot, Binding binding) { m_reports.push_back({slot, binding}); };
        m_row.Init();
        m_row.Reset();
        m_row.m_bounds = {0.0f, 100.0f, 800.0f, 30.0f};
        // Drawn once so that the cell rectangles exist before the first Update tests the pointer
        // against them.
        m_row.Render(nullptr);
    }
    void TearDown() override
    {
        // A test that stops in the middle of a capture would otherwise leave the device armed
        // while the row is released.
        m_device.m_captureArmed = 0;
        m_row.Release();
        m_batch.Release();
        UiTest::TearDown();
    }

    void Step(float x, float y, bool left, bool right = false)
    {
        MoveTo(x, y);
        Button(App::kMouseLeft, left);
        Button(App::kMouseRight, right);
        Frame([&] {
            m_row.Update();
            m_row.Render(nullptr);
        });
    }

    UI::CUIText m_batch;
    UI::CUIKeyBinding m_row;
    std::vector<std::pair<int32_t, Binding>> m_reports;
};

TEST_F(KeyBindingTest, CellsSitAtTheRowsRightEdge)
{
    // From the right: 800 - 20 = 780, less 350 gives 430, less the gap of 10 gives 420, where the
    // primary cell ends. Two pixels at top and bottom make the 30-pixel row's cell 26 high.
    EXPECT_FLOAT_EQ(m_row.m_secondaryRect.x + m_row.m_secondaryRect.w, 780.0f);
    EXPECT_FLOAT_EQ(m_row.m_secondaryRect.w, 350.0f);
    EXPECT_FLOAT_EQ(m_row.m_primaryRect.x + m_row.m_primaryRect.w, m_row.m_secondaryRect.x - 10.0f);
    EXPECT_FLOAT_EQ(m_row.m_primaryRect.y, 102.0f);
    EXPECT_FLOAT_EQ(m_row.m_primaryRect.h, 26.0f);
}

TEST_F(KeyBindingTest, BindingNamesComeFromTheInputTables)
{
    struct Case {
        Binding binding;
        std::u16string name;
    };
    // Kind 0 is no binding and 7 is no known kind. Codes past the end of their table, such as key
    // 300, mouse button 11 or pad button 24, also give an empty name.
    for (const Case& c : {Case{{0, 0}, u""}, Case{{1, 8}, u"Backspace"}, Case{{1, 300}, u""},
                          Case{{2, 1}, u"Right Mouse"}, Case{{2, 11}, u""}, Case{{3, 0}, u"(Button) A"},
                          Case{{3, 24}, u""}, Case{{7, 1}, u""}}) {
        EXPECT_EQ(UI::CUIKeyBinding::BindingName(c.binding), c.name)
            << int(c.binding.m_kind) << "/" << c.binding.m_code;
    }
}

TEST_F(KeyBindingTest, LeftClickCapturesTheNextInput)
{
    // A frame of hovering with the button up comes first, since a press counts only when it begins
    // on the cell.
    Step(200.0f, 115.0f, false);
    Step(200.0f, 115.0f, true);
    EXPECT_TRUE(m_row.IsCapturing());
    EXPECT_EQ(m_row.m_partStates[UI::CUIKeyBinding::kPartPrimaryText], UI::kStateLatched);
    // The caption is pressed while the button is down over the row and falls back to latched
    // afterwards; the cell's text is latched from the start.
    EXPECT_EQ(m_row.m_partStates[UI::CUIKeyBinding::kPartCaption], UI::kStatePressed);
    Step(600.0f, 300.0f, false);
    EXPECT_EQ(m_row.m_partStates[UI::CUIKeyBinding::kPartCaption], UI::kStateLatched);
    EXPECT_TRUE(m_row.IsCapturing());  // waits, wherever the pointer goes

    // Set between frames, so the next Step is the one that takes the key, even with the pointer
    // away from the row.
    Key('Q', true);
    Step(600.0f, 300.0f, false);
    Key('Q', false);
    EXPECT_FALSE(m_row.IsCapturing());
    EXPECT_TRUE(Same(m_row.m_primaryBinding, {App::kDeviceKey, 'Q'}));
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].first, 7);
    EXPECT_TRUE(Same(m_reports[0].second, {App::kDeviceKey, 'Q'}));
    EXPECT_FALSE(m_device.KeyDown('Q'));  // the captured key went to the cell, not to the game
}

TEST_F(KeyBindingTest, AnAbandonedCaptureKeepsTheOldBindingAndLeavesTheCellIdle)
{
    const std::pair<const char*, std::function<void()>> abandons[] = {
        {"Escape", [this] { Key(27, true); }},
        {"focus lost", [this] { m_platform.OnFocusLost(); }},
    };
    for (const auto& [name, abandon] : abandons) {
        SCOPED_TRACE(name);
        // Restored for each round, and different from the Q pressed later, so a key captured by
        // mistake would show.
        m_row.m_primaryBinding = {App::kDeviceKey, 'W'};
        Step(200.0f, 115.0f, false);
        Step(200.0f, 115.0f, true);
        ASSERT_TRUE(m_row.IsCapturing());
        // The capture is abandoned between frames; the row notices it in the following Step and
        // goes idle.
        abandon();
        Step(600.0f, 300.0f, false);
        Key(27, false);
        EXPECT_FALSE(m_row.IsCapturing());
        EXPECT_EQ(m_row.m_partStates[UI::CUIKeyBinding::kPartPrimaryFrame], UI::kStateIdle);
        EXPECT_FALSE(m_device.KeyDown(27));  // Escape only ended the capture
        // The next key reaches the game, not the cell.
        Key('Q', true);
        Step(600.0f, 300.0f, false);
        Key('Q', false);
        EXPECT_TRUE(Same(m_row.m_primaryBinding, {App::kDeviceKey, 'W'}));
        // The list is shared by both rounds, so neither of them may have reported anything.
        EXPECT_TRUE(m_reports.empty());
    }
}

TEST_F(KeyBindingTest, RightClickClearsAndReportsAtOnce)
{
    m_row.m_primaryBinding = {App::kDeviceKey, 8};
    Step(200.0f, 115.0f, false);
    // No second input is awaited: the same frame empties the binding, reports {0, 0} and leaves
    // nothing capturing.
    Step(200.0f, 115.0f, false, true);
    EXPECT_TRUE(Same(m_row.m_primaryBinding, {0, 0}));
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_TRUE(Same(m_reports[0].second, {0, 0}));
    EXPECT_EQ(m_row.m_partStates[UI::CUIKeyBinding::kPartPrimaryFrame], UI::kStatePressed);
    EXPECT_FALSE(m_row.IsCapturing());
}

TEST_F(KeyBindingTest, PressDraggedOntoACellArmsNothing)
{
    Step(200.0f, 115.0f, false);
    // Pressed at y 400, below the row's 100 to 130, then carried onto the cell with the button
    // still down.
    Step(200.0f, 400.0f, true);
    Step(200.0f, 115.0f, true);
    EXPECT_FALSE(m_row.IsCapturing());
    EXPECT_EQ(m_device.m_captureArmed, 0);
    // The caption's state decides for the whole row: disabling that one part makes IsEnabled
    // false.
    m_row.m_partStates[UI::CUIKeyBinding::kPartCaption] = UI::kStateDisabled;
    // Lets the button go first, so that what follows is a proper click, refused because of the
    // disabled state and not as a drag.
    Step(200.0f, 115.0f, false);
    Step(200.0f, 115.0f, true);
    EXPECT_EQ(m_device.m_captureArmed, 0);
    EXPECT_FALSE(m_row.IsEnabled());
}

}  // namespace
