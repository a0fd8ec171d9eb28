// The terminal's screen drawn headless on the GPU with the game's monospace font: the pictures are written to
// build/terminal_screen.png and build/terminal_full.png for a person to look at, and a few of their pixels and glyphs
// are checked, with the font's measures and the screen's sounds.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/game_info.h"
#include "support/gpu_readback.h"
#include "support/ui_glyphs.h"
#include "support/ui_stage.h"
#include "terminal/os_terminal.h"
#include "ui/ui_sound.h"

namespace {

using OS::COSTerminal;
using TestSupport::CUiStage;
using TestSupport::PixelAt;
using TestSupport::Rgb;

class TerminalScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_terminal = new COSTerminal();
        s_stage.Build([] { s_terminal->Init(); }, [] { s_terminal->Load(); });
    }

    static void TearDownTestSuite()
    {
        s_stage.Shutdown([] { s_terminal->Release(); });
        delete s_terminal;
    }

    void SetUp() override
    {
        if (!s_stage.Ready()) {
            GTEST_SKIP() << "no Vulkan device or no baked resources";
        }
        s_terminal->Reset();
        s_terminal->m_playerName = [] { return std::u16string(u"Ann Lee"); };
        s_terminal->Start();
        UI::SetSoundPlayer([this](Audio::CAudioSource* pSource) { m_played.push_back(pSource); });
    }

    void TearDown() override
    {
        UI::SetSoundPlayer({});
        App::CGameInfo::Get().m_gameState.m_state = App::CGameState::kPlaying;
    }

    static void SetOpen(bool open)
    {
        App::CGameInfo::Get().m_gameState.m_state = open ? App::CGameState::kTerminal : App::CGameState::kPlaying;
        s_terminal->Update();
    }

    static inline CUiStage s_stage;
    static inline COSTerminal* s_terminal = nullptr;
    std::vector<Audio::CAudioSource*> m_played;
};

TEST_F(TerminalScreenTest, TheTextAreaIsMeasuredInTheMonospaceFontsCharacters)
{
    COSTerminal& t = *s_terminal;
    const float charWidth = static_cast<float>(t.m_text.m_font->GetGlyph(u'_')->advance) * t.m_text.m_glyphScale;
    const float lineHeight = t.m_text.Ascent() + t.m_text.Descent();
    ASSERT_GT(charWidth, 0.0f);
    ASSERT_GT(lineHeight, 0.0f);
    EXPECT_EQ(t.Columns(), static_cast<int32_t>(std::floor((CUiStage::kWidth - 80.0f) / charWidth)));
    EXPECT_EQ(t.Rows(), static_cast<int32_t>(std::floor((CUiStage::kHeight - 62.0f) / lineHeight)));
}

TEST_F(TerminalScreenTest, EnterPlaysTheEnteredSoundAndAFailedCommandTheInvalidOneFirst)
{
    COSTerminal& t = *s_terminal;
    ASSERT_NE(t.m_enteredSound, nullptr);
    ASSERT_NE(t.m_invalidSound, nullptr);
    t.ProcessTyped(u"\r");
    t.ProcessTyped(u"ls -l\r");
    t.ProcessTyped(u"reboot\r");
    const std::vector<Audio::CAudioSource*> expected = {t.m_enteredSound, t.m_enteredSound, t.m_invalidSound,
                                                        t.m_enteredSound};
    EXPECT_EQ(m_played, expected);
}

TEST_F(TerminalScreenTest, TheOpenScreenShowsThePanelTheLinesAndTheCaret)
{
    COSTerminal& t = *s_terminal;
    SetOpen(false);
    const std::vector<uint8_t> closed = s_stage.Draw([] { s_terminal->RenderOverlay(); });

    SetOpen(true);
    ASSERT_TRUE(t.IsOpen());
    t.ProcessTyped(u"ls\rreboot now\rcd ..");
    const std::vector<uint8_t> rgba = s_stage.Draw([] { s_terminal->RenderOverlay(); });
    ASSERT_TRUE(TestSupport::WritePng(std::string(ORRIVANE_BUILD_DIR) + "/terminal_screen.png", rgba,
                                      CUiStage::kWidth, CUiStage::kHeight));

    // Closed, nothing is drawn; open, the panel's border shows 20 px inside the viewport, in its colour pulled almost
    // to black, and nothing outside it.
    const auto sum = [](const Rgb& p) { return p.r + p.g + p.b; };
    EXPECT_EQ(sum(PixelAt(closed, 21.0f, 360.0f)), sum(PixelAt(closed, 10.0f, 360.0f)));
    EXPECT_EQ(sum(PixelAt(rgba, 10.0f, 360.0f)), sum(PixelAt(closed, 10.0f, 360.0f)));
    const Rgb border = PixelAt(rgba, 21.0f, 360.0f);
    EXPECT_GT(sum(border), sum(PixelAt(closed, 21.0f, 360.0f)));
    EXPECT_LT(sum(border), 90);
    EXPECT_GT(border.b, border.r);

    // Rows: the welcome line, an empty line, "ls" echoed, "reboot now" echoed and its error, then the input.
    const float top = 40.0f;
    const float line = t.m_text.Ascent() + t.m_text.Descent();
    const auto rowLit = [&](int row, bool red) {
        for (float y = top + row * line; y < top + (row + 1) * line; y += 1.0f) {
            for (float x = 40.0f; x < 400.0f; x += 1.0f) {
                const Rgb p = PixelAt(rgba, x, y);
                if (red ? (p.r > 150 && p.g < 110) : (p.r > 150 && p.g > 150 && p.b > 150)) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(rowLit(0, false));
    EXPECT_FALSE(rowLit(1, false));
    EXPECT_TRUE(rowLit(2, false));
    EXPECT_TRUE(rowLit(4, true));
    EXPECT_FALSE(rowLit(3, true));
    EXPECT_TRUE(rowLit(5, false));
    // The caret follows the input on its row, one column past "cd ..".
    int32_t row = 0;
    int32_t column = 0;
    t.CaretCell(row, column);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, static_cast<int32_t>(t.Prompt().size() + 5));
}

// A screen full of lines (more than its rows, some wider than its columns) and an input that wraps: every glyph lies
// inside the panel, and none over another, so the rows of the monospace font stand clear of each other.
TEST_F(TerminalScreenTest, AFullScreenKeepsEveryRowInsideThePanelAndClearOfTheNext)
{
    COSTerminal& t = *s_terminal;
    SetOpen(true);
    ASSERT_TRUE(t.IsOpen());
    for (int i = 0; i < 40; ++i) {
        t.ProcessTyped(i % 5 == 0 ? u"cd /a/path/long/enough/to/run/past/the/right/edge/of/the/panel/and/wrap/onto/"
                                    u"the/next/row/of/the/screen/and/the/one/after/that\r"
                                  : u"ls\r");
    }
    t.ProcessTyped(u"echo the input line typed last, long enough to wrap: the quick brown fox jumps over the lazy dog "
                   u"and keeps running along the ridge until the signal fades");
    TestSupport::CGlyphWatch watch;
    watch.Watch(t.m_text);
    const std::vector<uint8_t> rgba = s_stage.Draw([] { s_terminal->RenderOverlay(); });
    ASSERT_TRUE(TestSupport::WritePng(std::string(ORRIVANE_BUILD_DIR) + "/terminal_full.png", rgba,
                                      CUiStage::kWidth, CUiStage::kHeight));
    const std::vector<TestSupport::DrawnGlyph> glyphs = watch.Take();
    ASSERT_GT(glyphs.size(), 500u);
    // The panel is the viewport less 20 px all round.
    const UI::Rect panel{20.0f, 20.0f, CUiStage::kWidth - 40.0f, CUiStage::kHeight - 40.0f};
    for (const TestSupport::DrawnGlyph& glyph : glyphs) {
        EXPECT_TRUE(glyph.ink.x >= panel.x && glyph.ink.y >= panel.y && glyph.ink.x + glyph.ink.w <= panel.x + panel.w &&
                    glyph.ink.y + glyph.ink.h <= panel.y + panel.h)
            << "glyph " << glyph.index << " at {" << glyph.ink.x << ", " << glyph.ink.y << ", " << glyph.ink.w
            << ", " << glyph.ink.h << "}";
    }
    const std::vector<std::string> over = TestSupport::GlyphsOverGlyphs(glyphs);
    EXPECT_TRUE(over.empty()) << over.size() << " faults, the first: " << over.front();
}

}  // namespace
