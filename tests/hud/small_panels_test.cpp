/*
 * Checks two small panels apart from the rest of the display. The debug read-out is stepped
 * through frames with its toggle action on or off, takes its numbers from a pawn placed by hand,
 * and is judged by its fields and the glyphs it draws. One skill row is bound to its skill by hand
 * and laid out again at two window widths.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hud/hud_debug.h"
#include "hud/hud_skills.h"
#include "player/life.h"
#include "player/player_pawn.h"
#include "player/player_skills.h"
#include "ui_test_env.h"

namespace {

using Actors::CHUDDebug;

class SmallPanelsTest : public UITest::UiTest {
protected:
    // Changes only the viewport; a panel follows once its own OnResize is called.
    void Resize(float width, float height)
    {
        m_graphics.m_viewport.width = width;
        m_graphics.m_viewport.height = height;
    }
    // One frame of the read-out's update, with the debug action pressed or not.
    void Step(CHUDDebug& debug, bool pressed)
    {
        Frame([&] {
            CInputControls::Get().ActionAt(0, CInputControls::kActionDebugLines).m_primary.m_value =
                pressed ? 1.0f : 0.0f;
            debug.Update();
        });
    }
};

TEST_F(SmallPanelsTest, TheDebugActionTogglesTheReadOutWhichShowsThePawnsFeetWithTwoDecimals)
{
    Life::CLife life;
    auto pawn = std::make_shared<Actors::CPlayerPawn>();
    // The read-out shows the feet, 0.975 below this position: 100.975 becomes 100.00.
    pawn->SetTransform({1.0f, 100.975f, -2.5f, 1.0f}, {0.125f, -1.0f, 0.0f, 0.0f});
    life.m_controller.m_pawn = pawn;
    CHUDDebug debug;
    debug.m_life = &life;
    debug.Init();
    debug.Reset();
    // Keeps the glyphs in the batch after Render, so that they can be counted.
    debug.m_text.m_clearAfterDraw = 0;

    Step(debug, false);
    EXPECT_EQ(debug.m_shown, 0);
    debug.Render();
    EXPECT_EQ(debug.m_text.GlyphCount(), 0u);

    Step(debug, true);
    ASSERT_EQ(debug.m_shown, 1);
    EXPECT_EQ(CHUDDebug::Fixed2(debug.m_pY), u"100.00");
    EXPECT_FLOAT_EQ(debug.m_pX, 1.0f);
    EXPECT_FLOAT_EQ(debug.m_pZ, -2.5f);
    EXPECT_FLOAT_EQ(debug.m_rX, 0.125f);
    EXPECT_FLOAT_EQ(debug.m_rY, -1.0f);
    debug.Render();
    // "pX: 1.00" … "rY: -1.00" and "Version: 0.4.2a", spaces drawn as nothing.
    const std::u16string shown = u"pX:1.00pY:100.00pZ:-2.50rX:0.13rY:-1.00Version:0.4.2a";
    // Only the count is compared: 7 + 9 + 8 + 7 + 8 + 14 = 53 glyphs.
    EXPECT_EQ(debug.m_text.GlyphCount(), shown.size());

    Step(debug, true);
    EXPECT_EQ(debug.m_shown, 0);
    // Switched on once more, so that Reset has something to undo.
    Step(debug, true);
    debug.Reset();
    EXPECT_EQ(debug.m_shown, 0);
    EXPECT_EQ(debug.m_pY, 0.0f);
    debug.Release();
    life.m_controller.m_pawn = nullptr;
}

TEST_F(SmallPanelsTest, EverySkillRowTakesTheSameStripAtTheRightEdge)
{
    Actors::CPlayerSkills skills(nullptr);
    Actors::CHUDSkills panel;
    panel.m_skills = &skills;
    for (int i = 0; i < Actors::CHUDSkills::kRowCount; ++i) {
        EXPECT_EQ(panel.m_table[i], &panel.m_rows[i]);
    }
    Actors::CHUDSkill& row = panel.m_rows[3];
    row.m_skill = skills.Skills()[3];
    row.Init();
    EXPECT_EQ(row.m_name.m_textKey, Actors::CPlayerFishing::kNameKey);
    for (const float width : {800.0f, 1280.0f}) {
        Resize(width, 600.0f);
        row.OnResize(nullptr);
        // The strip starts 420 px from the right edge, at 380 and then at 860. Row 3 still has y
        // 20, with no offset for its index.
        EXPECT_FLOAT_EQ(row.m_stripRect.x, width - 420.0f);
        EXPECT_FLOAT_EQ(row.m_stripRect.h, 25.0f);
        EXPECT_FLOAT_EQ(row.m_rowRect.y, 20.0f);
        EXPECT_FLOAT_EQ(row.m_rowRect.h, 100.0f);
    }
    row.Release();
}

}  // namespace
