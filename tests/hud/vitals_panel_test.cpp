/*
 * Tests the vitals panel and the damage indicator inside it: first the number texts alone, then
 * the panel drawing into two glyph batches. The fixture publishes the batches in the shared UI
 * resources, points the panel at a vitals record and gives the indicator a random source with a
 * fixed seed. The tests change the record, the window size or the affliction mask, where bit i
 * stands for label i, and read back glyph counts, pen positions and label styles.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "core/random.h"
#include "hud/hud_text.h"
#include "hud/hud_vitals.h"
#include "network/wire_bytes.h"
#include "player/pawn_parts.h"
#include "ui/ui_resources.h"
#include "ui_test_env.h"

namespace {

using Actors::CHUDDamage;
using Actors::CHUDVitals;

TEST(VitalsText, PercentagesRoundHalfAwayFromZeroAndTheCountdownRoundsUp)
{
    struct PercentCase {
        float fraction;
        const char16_t* text;
    };
    for (const PercentCase& c : {PercentCase{0.456f, u"46%"}, PercentCase{1.0f, u"100%"}, PercentCase{0.0f, u"0%"},
                                 PercentCase{0.125f, u"13%"}}) {
        EXPECT_EQ(CHUDVitals::PercentText(c.fraction), c.text) << c.fraction;
    }
    struct CountdownCase {
        float seconds;
        const char16_t* text;
    };
    for (const CountdownCase& c : {CountdownCase{15.0f, u"15.0"}, CountdownCase{9.991f, u"10.0"},
                                   CountdownCase{9.98f, u"9.98"}, CountdownCase{0.001f, u"0.01"},
                                   CountdownCase{0.0f, u"0.00"}, CountdownCase{12.34f, u"12.4"}}) {
        // From ten seconds up the text has one decimal, below that two, rounded up. 9.991 goes up
        // to 10.00 and so takes the one-decimal form, while 0.001 shows 0.01 rather than a zero
        // before the time is out.
        EXPECT_EQ(CHUDVitals::CountdownText(c.seconds), c.text) << c.seconds;
    }
}

// The vitals panel over a record set by hand, drawing into batches on the synthetic font.
class VitalsPanelTest : public UITest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        PrepareBatch(m_panels, 512);
        PrepareBatch(m_damageBatch, 256);
        m_panel.m_vitals = &m_vitals;
        Publish(&m_panels, &m_damageBatch);
        m_panel.m_damage.m_random = [this] { return m_random.Next(); };
        Math::CSeedSource seed(7);
        m_random.Seed(seed);
        m_panel.Init();
        // No text table is loaded here: the damage labels get texts of their own.
        Name(Damage().m_title, u"Damage");
        // The lengths matter: 6 glyphs for the title and 5 for each label are what the count in
        // the four-affliction test adds up.
        for (UI::CUILabel& label : Damage().m_labels) {
            Name(label, u"Motor");
        }
        m_panel.Reset();
    }
    static void Publish(UI::CUIText* pPanels, UI::CUIText* pDamage)
    {
        UI::CUIResources::Get().m_hudTexts[Actors::kHudTextPanels] = pPanels;
        UI::CUIResources::Get().m_hudTexts[Actors::kHudTextDamage] = pDamage;
    }
    static void Name(UI::CUILabel& label, const char16_t* pText)
    {
        label.m_localText.m_text = pText;
        label.m_localText.m_length = std::char_traits<char16_t>::length(pText);
        label.Layout(nullptr);
    }
    // The batches leave the shared resources before they are released, so that no pointer to a
    // released batch stays published.
    void TearDown() override
    {
        Publish(nullptr, nullptr);
        m_panel.Release();
        m_panels.Release();
        m_damageBatch.Release();
        UiTest::TearDown();
    }
    // Writes the record as bytes: the lost flag in byte 1, the floats at offsets 2, 10 and 14. The
    // other bytes keep their defaults.
    void SetRecord(float signal, float level, bool lost, float countdown)
    {
        auto record = Actors::CPawnVitals::DefaultRecord();
        record[1] = lost ? 1 : 0;
        Network::PutF32(record.data() + 2, signal);
        Network::PutF32(record.data() + 10, level);
        Network::PutF32(record.data() + 14, countdown);
        m_vitals.ApplyRecord(record);
    }
    void Resize(float width, float height)
    {
        m_graphics.m_viewport.width = width;
        m_graphics.m_viewport.height = height;
        m_panel.OnResize(nullptr);
    }
    CHUDDamage& Damage() { return m_panel.m_damage; }
    // The pen of the first glyph appended at or after index, in drawing space.
    float GlyphY(uint32_t index) { return m_panels.Instance(index)->transform.ty; }

    // Declared ahead of the panel, which holds a pointer to it, so that it is destroyed after the
    // panel.
    Actors::CPawnVitals m_vitals;
    UI::CUIText m_panels;
    UI::CUIText m_damageBatch;
    CHUDVitals m_panel;
    Math::CXorShift64 m_random;
};

TEST_F(VitalsPanelTest, TheTwoLinesShowAlwaysAndTheCountdownOnlyWhileTheSignalIsLost)
{
    SetRecord(1.0f, 0.456f, false, 15.0f);
    m_panel.Render();
    // No texts are loaded here, so the lines are the numbers alone: "100%" above "46%".
    ASSERT_EQ(m_panels.GlyphCount(), 7u);
    // Glyph 0 starts the first line and glyph 4 the second. Here y grows upwards from the window's
    // centre, so the larger value is the higher line and the bottom edge lies at minus half the
    // height.
    EXPECT_GT(GlyphY(0), GlyphY(4));
    EXPECT_LT(GlyphY(0), -UITest::kViewportH / 2.0f + 60.0f);
    // Nothing draws the batch here, so it is emptied by hand; the next count would otherwise
    // include these seven glyphs.
    m_panels.m_mesh.m_instanceCount = 0;

    SetRecord(0.0f, 1.0f, true, 9.98f);
    m_panel.Render();
    // "0%", "100%", then "9.98" 20 px below the centre line.
    ASSERT_EQ(m_panels.GlyphCount(), 2u + 4u + 4u);
    EXPECT_NEAR(GlyphY(6), -20.0f, 8.0f);
}

TEST_F(VitalsPanelTest, TheTitleStandsAFixedShareOfTheHeightAboveTheCentreAtEverySize)
{
    for (const auto& size : {std::array<float, 2>{800.0f, 600.0f}, std::array<float, 2>{1280.0f, 720.0f}}) {
        Resize(size[0], size[1]);
        // The style's offset counts downwards and the bounds upwards: at a height of 600 the
        // offset is -255 and the bounds must lie above 230.
        EXPECT_FLOAT_EQ(Damage().m_title.m_style.offsetY, -0.425f * size[1]);
        EXPECT_GT(Damage().m_title.m_bounds.y, 0.4f * size[1] - 10.0f);
    }
}

TEST_F(VitalsPanelTest, FourAfflictionsAtOnceTakeFourSeparateBandsInsideTheScreen)
{
    Damage().ShowDamage(true, 0xF);
    for (uint32_t i = 0; i < CHUDDamage::kAfflictionCount; ++i) {
        const UI::CUILabel& label = Damage().m_labels[i];
        ASSERT_EQ(label.m_hidden, 0);
        // Inside the screen and outside the title's band.
        EXPECT_LE(std::abs(label.m_style.offsetX), 0.75f * (UITest::kViewportW / 2.0f));
        EXPECT_GE(std::abs(label.m_style.offsetY), 0.15f * (UITest::kViewportH / 2.0f - label.m_bounds.h / 2.0f));
        EXPECT_LE(std::abs(label.m_style.offsetY), 0.75f * (UITest::kViewportH / 2.0f));
        for (uint32_t j = 0; j < i; ++j) {
            // Further apart than one label's height, so two labels cannot overlap even where they
            // share their horizontal range.
            EXPECT_GT(std::abs(label.m_bounds.y - Damage().m_labels[j].m_bounds.y), label.m_bounds.h) << i << j;
        }
    }
    // The five frames are drawn and emptied; the texts wait in the batch for the display to draw it.
    Damage().Render();
    EXPECT_EQ(Damage().m_frame.m_sprite.InstanceCount(), 0u);
    EXPECT_EQ(m_damageBatch.GlyphCount(), 6u + 4u * 5u);
}

TEST_F(VitalsPanelTest, ALabelMovesOnlyWhenItsAfflictionReturns)
{
    // The vitals reach the indicator through the feedback the display installs.
    Actors::CHUDDamageFeedback feedback(&Damage());
    // The installed feedback is a local object, so it is removed again right after the call.
    Actors::SetVitalsFeedback(&feedback);
    Actors::GetVitalsFeedback().ShowDamage(true, 0x2);
    Actors::SetVitalsFeedback(nullptr);
    EXPECT_EQ(Damage().m_title.m_hidden, 0);
    const UI::TextStyle first = Damage().m_labels[1].m_style;
    Damage().ShowDamage(true, 0x2);
    EXPECT_EQ(Damage().m_labels[1].m_style.offsetX, first.offsetX);
    EXPECT_EQ(Damage().m_labels[1].m_style.offsetY, first.offsetY);
    Damage().ShowDamage(false, 0x0);
    EXPECT_EQ(Damage().m_labels[1].m_hidden, 1);
    EXPECT_EQ(Damage().m_title.m_hidden, 1);
    // The bit was clear in the call before, so the affliction counts as new and label 1 is placed
    // afresh.
    Damage().ShowDamage(false, 0x2);
    EXPECT_NE(Damage().m_labels[1].m_style.offsetX, first.offsetX);
    // A respawn's reset may come from the network thread: it is carried out by the next draw.
    Damage().ResetDamage();
    // The reset is only noted so far; the label stays visible until Render.
    EXPECT_EQ(Damage().m_labels[1].m_hidden, 0);
    Damage().Render();
    EXPECT_EQ(Damage().m_title.m_hidden, 1);
    for (const UI::CUILabel& label : Damage().m_labels) {
        EXPECT_EQ(label.m_hidden, 1);
    }
}

TEST_F(VitalsPanelTest, AWindowTooSmallForAnyFreeBandStillPlacesEveryLabelAfterTheLastCandidate)
{
    Resize(4.0f, 2.0f);
    int draws = 0;
    Damage().m_random = [&draws, this] {
        ++draws;
        return m_random.Next();
    };
    Damage().ShowDamage(true, 0xF);
    // No candidate fits, so each of the four labels uses up all its attempts at four random
    // numbers apiece and must still end with a finite position.
    EXPECT_EQ(draws, 4 * 4 * static_cast<int>(CHUDDamage::kPlaceAttempts));
    for (const UI::CUILabel& label : Damage().m_labels) {
        EXPECT_TRUE(std::isfinite(label.m_style.offsetX));
        EXPECT_TRUE(std::isfinite(label.m_style.offsetY));
    }
    Damage().Render();
}

}  // namespace
