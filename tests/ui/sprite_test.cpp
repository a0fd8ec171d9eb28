/*
 * Checks where sprites, nine-slice frames, tooltips and buttons land on an 800 × 600 viewport, and
 * how they react to the pointer. Two spaces meet here: layout rectangles count pixels from the
 * top-left with y down, while transforms and hit tests use drawing space, with its origin at the
 * viewport's centre and y up. Sprite and frame sizes are given in units of 10 pixels. The fixtures
 * run UiTest's SetUp first, because it provides the services and the font that their own objects
 * need. Nothing reaches a GPU, so instance and glyph counts stand as evidence of what was queued.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "core/hash_name.h"
#include "ui/button.h"
#include "ui/sprite.h"
#include "ui/sprite_frame.h"
#include "ui/tooltip.h"
#include "ui/ui_input.h"
#include "ui/ui_resources.h"
#include "ui/ui_text.h"
#include "ui_test_env.h"

namespace {

using UI::Rect;

class SpriteTest : public UITest::UiTest {};

TEST_F(SpriteTest, LayoutPlacesTheQuadAgainstTheRectangle)
{
    struct Case {
        uint32_t hAlign;
        uint32_t vAlign;
        float offsetX;
        float offsetY;
        float scale;
        Rect bounds;
    };
    // Alignment 0 is the start, 1 the centre and 2 the end. The 3 × 2 sprite covers 30 × 20
    // pixels, so the second row gives 800 - 30 - 10 = 760 and 600 - 20 = 580: an offset from the
    // end pushes inwards. The third gives (800 - 30) / 2 = 385. In the last row the scale doubles
    // the size but not the offset of 5.
    const Case cases[] = {
        {0, 0, 0, 0, 1, {0, 0, 30, 20}},
        {2, 2, 10, 0, 1, {760, 580, 30, 20}},  // the right edge 10 pixels inside the rectangle's
        {1, 1, 0, 0, 1, {385, 290, 30, 20}},
        {0, 0, 5, 5, 2, {5, 5, 60, 40}},
    };
    const Rect screen{0.0f, 0.0f, 800.0f, 600.0f};
    for (const Case& c : cases) {
        UI::CUISprite sprite;
        sprite.m_width = 3.0f;
        sprite.m_height = 2.0f;
        sprite.m_hAlign = c.hAlign;
        sprite.m_vAlign = c.vAlign;
        sprite.m_offsetX = c.offsetX;
        sprite.m_offsetY = c.offsetY;
        sprite.m_scale = c.scale;
        Rect bounds;
        sprite.Layout(&screen, &bounds);
        EXPECT_FLOAT_EQ(bounds.x, c.bounds.x) << c.hAlign;
        EXPECT_FLOAT_EQ(bounds.y, c.bounds.y) << c.vAlign;
        EXPECT_FLOAT_EQ(bounds.w, c.bounds.w);
        EXPECT_FLOAT_EQ(bounds.h, c.bounds.h);
        // The transform keeps the size in 10-pixel units; its translation is the quad's centre in drawing space.
        EXPECT_FLOAT_EQ(sprite.m_transform.a, 3.0f * c.scale);
        // For the first row the quad's centre is pixel (15, 10), which makes the translation 15 -
        // 400 = -385 and 300 - 10 = 290.
        EXPECT_FLOAT_EQ(sprite.m_transform.tx, c.bounds.x + c.bounds.w / 2.0f - 400.0f);
        EXPECT_FLOAT_EQ(sprite.m_transform.ty, 300.0f - (c.bounds.y + c.bounds.h / 2.0f));
    }
}

TEST_F(SpriteTest, InstancedSpriteKeepsItsInstancesUntilAnAdvancingDraw)
{
    UI::CUISprite sprite;
    sprite.m_instanced = 1;
    sprite.m_textured = 1;
    sprite.m_instanceCapacity = 2;
    sprite.SetMaterial(HashName(std::string_view("ui_sprite_instanced")));
    sprite.Init();
    // Only this instance has its own texture rectangle, so reading 0.5 back at index 0 also shows
    // that instances keep the order they were added in.
    EXPECT_TRUE(sprite.AddInstance({}, {}, {0.5f, 0.0f, 0.5f, 0.5f}));
    EXPECT_TRUE(sprite.AddInstance({}, {}, {}));
    // The capacity of two is a hard limit: a third instance is refused and the stored ones stay
    // readable.
    EXPECT_FALSE(sprite.AddInstance({}, {}, {}));
    UI::SpriteInstance first;
    ASSERT_TRUE(sprite.ReadInstance(0, first));
    EXPECT_FLOAT_EQ(first.uv.u, 0.5f);
    // The second argument decides whether the draw consumes the instances. With false both remain
    // for another draw; with true the count returns to zero and the sprite can be filled again.
    sprite.Draw(UI::kSpritePlain, false);
    EXPECT_EQ(sprite.InstanceCount(), 2u);
    sprite.Draw(UI::kSpritePlain, true);
    EXPECT_EQ(sprite.InstanceCount(), 0u);
    sprite.Release();
}

TEST_F(SpriteTest, FrameSlicesNeverShrinkBelowTheBorders)
{
    UI::CUISpriteFrame frame;
    // The default borders are 1 unit a side, so a 0.5 × 0.5 frame is widened to 2 × 2. With an
    // empty middle the left column's centre lies 10 × (0 + 1) / 2 = 5 pixels left of the frame's
    // centre.
    const UI::FrameSlices tiny = frame.ComputeSlices(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(tiny.columns[0], 1.0f);
    EXPECT_NEAR(tiny.columns[1], 0.0f, 1e-6f);  // drawn at 2 × 2 units, an empty middle row and column
    EXPECT_NEAR(tiny.rows[1], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(tiny.columnCentres[0], -5.0f);
    EXPECT_FLOAT_EQ(tiny.rowCentres[2], -5.0f);

    frame.m_borders[0] = 0.25f;
    frame.m_borders[1] = 0.25f;
    // The checks below follow the 0.75 pair, not the 0.25 one: 10 - 2 × 0.75 leaves a middle
    // column of 8.5 and 4 - 2 × 0.75 a middle row of 2.5.
    frame.m_borders[2] = 0.75f;
    frame.m_borders[3] = 0.75f;
    const UI::FrameSlices wide = frame.ComputeSlices(10.0f, 4.0f);
    EXPECT_FLOAT_EQ(wide.columns[0], 0.75f);
    EXPECT_FLOAT_EQ(wide.columns[2], 0.75f);
    EXPECT_FLOAT_EQ(wide.columns[1], 8.5f);
    EXPECT_FLOAT_EQ(wide.rows[1], 2.5f);
    EXPECT_FLOAT_EQ(wide.columnCentres[2], 5.0f * (8.5f + 0.75f));
    // Row 0 is the top one and y grows upwards, so its centre is positive: 5 × 3.25 = 16.25 pixels
    // above the middle.
    EXPECT_FLOAT_EQ(wide.rowCentres[0], 5.0f * (2.5f + 0.75f));
}

TEST_F(SpriteTest, FrameAppendsNineSlicesAtItsPlace)
{
    UI::CUISpriteFrame frame;
    frame.Init();
    frame.m_params.hAlign = UI::kAlignEnd;
    frame.m_params.vAlign = UI::kAlignStart;
    frame.m_params.offsetX = 10.0f;
    frame.m_params.offsetY = 20.0f;
    frame.m_params.width = 12.0f;
    frame.m_params.height = 4.0f;
    frame.m_params.colour = {0.5f, 0.25f, 1.0f, 1.0f};
    const Rect box{100.0f, 100.0f, 400.0f, 300.0f};
    Rect placed;
    frame.UpdateSlices(&box, &placed);
    // End alignment measures from the box's right edge at 100 + 400 = 500, inwards by the offset
    // and then by the 12 units of width, which gives 370. Vertically the start alignment adds 20
    // to the box's top.
    EXPECT_FLOAT_EQ(placed.x, 500.0f - 10.0f - 120.0f);
    EXPECT_FLOAT_EQ(placed.y, 120.0f);
    EXPECT_FLOAT_EQ(placed.w, 120.0f);
    EXPECT_FLOAT_EQ(placed.h, 40.0f);
    ASSERT_EQ(frame.m_sprite.InstanceCount(), 9u);
    UI::SpriteInstance corner;
    UI::SpriteInstance centre;
    // The slices are appended row by row from the top-left, so index 0 is that corner and index 4
    // the middle.
    frame.m_sprite.ReadInstance(0, corner);
    frame.m_sprite.ReadInstance(4, centre);
    // The frame's centre in drawing space, the top-left corner one border up and left of the middle's edge.
    EXPECT_FLOAT_EQ(centre.transform.tx, 370.0f + 60.0f - 400.0f);
    EXPECT_FLOAT_EQ(centre.transform.ty, 300.0f - 140.0f);
    EXPECT_FLOAT_EQ(centre.transform.a, 10.0f);
    // The middle is 12 - 2 = 10 units wide and 4 - 2 = 2 high, so the corner's centre lies 5 × (10
    // + 1) = 55 pixels left and 5 × (2 + 1) = 15 above.
    EXPECT_FLOAT_EQ(corner.transform.tx, centre.transform.tx - 55.0f);
    EXPECT_FLOAT_EQ(corner.transform.ty, centre.transform.ty + 15.0f);
    EXPECT_FLOAT_EQ(corner.uv.uWidth, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(corner.colour.g, 0.25f);
    // A sprite without room takes only the slices that fit.
    frame.UpdateSlices(&box);
    EXPECT_EQ(frame.m_sprite.InstanceCount(), 9u);
    frame.Release();
}

class TooltipTest : public UITest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // This has to follow the base SetUp, which loads the font the batch points at. The overlay
        // then gets the batch before its own Init.
        PrepareBatch(m_batch, 64);
        m_overlay.m_text = &m_batch;
        m_overlay.Init();
        m_tip.m_overrideText = u"Tip";
    }
    void TearDown() override
    {
        // Both releases come before the base TearDown, which drains the destroy queue and then
        // clears the service pointers.
        m_overlay.Release();
        m_batch.Release();
        UiTest::TearDown();
    }

    // Works the rectangle out afresh from the parameters the last Render left in the frame, in
    // pixels from the top-left.
    Rect FrameRect() { return m_overlay.m_frame.Place(m_overlay.m_frame.m_params).pointerRect; }

    UI::CUIText m_batch;
    UI::CUITooltipOverlay m_overlay;
    UI::CUITooltip m_tip;
};

TEST_F(TooltipTest, FrameSitsBesideThePointerAndInsideTheViewport)
{
    MoveTo(800.0f, 600.0f);
    m_overlay.Show(&m_tip);
    m_overlay.Render();
    Rect frame = FrameRect();
    // In the bottom-right corner the tip opens up and left of the pointer, its far edges 7.5
    // pixels short of it. At the origin below it has to open the other way and ends flush with the
    // viewport's corner.
    EXPECT_FLOAT_EQ(frame.x + frame.w, 800.0f - 7.5f);
    EXPECT_FLOAT_EQ(frame.y + frame.h, 600.0f - 7.5f);
    EXPECT_EQ(m_batch.GlyphCount(), 3u);

    MoveTo(0.0f, 0.0f);
    m_overlay.Show(&m_tip);
    m_overlay.Render();
    frame = FrameRect();
    EXPECT_NEAR(frame.x, 0.0f, 1e-3f);
    EXPECT_NEAR(frame.y, 0.0f, 1e-3f);
}

TEST_F(TooltipTest, ShownOnlyInFramesItIsHandedOver)
{
    m_overlay.Show(&m_tip);
    m_overlay.Render();
    EXPECT_EQ(m_batch.GlyphCount(), 3u);
    // Render forgets the tooltip it has shown, so an owner must call Show again in each frame. The
    // second Render finds none and the count stays at the three glyphs of "Tip".
    EXPECT_EQ(m_overlay.m_current, nullptr);
    m_overlay.Render();
    EXPECT_EQ(m_batch.GlyphCount(), 3u);

    // A tooltip without any text is dropped by Render in the same way and adds no glyphs.
    UI::CUITooltip silent;
    m_overlay.Show(&silent);
    m_overlay.Render();
    EXPECT_EQ(m_overlay.m_current, nullptr);
    EXPECT_EQ(m_batch.GlyphCount(), 3u);
}

class ButtonTest : public UITest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_frame.Init();
        // The button takes its rectangle from this frame, whose default size comes out as 120 × 20
        // pixels. Alignment and offset are set before Layout, which turns them into the bounds the
        // hit tests read.
        m_button.m_frame = &m_frame;
        m_button.m_frameHAlign = UI::kAlignStart;
        m_button.m_frameVAlign = UI::kAlignStart;
        m_button.m_frameOffsetX = 100.0f;
        m_button.m_frameOffsetY = 100.0f;
        m_button.Init();
        m_button.Layout();
    }
    void TearDown() override
    {
        m_frame.Release();
        UiTest::TearDown();
    }

    // One frame with the pointer at (x, y) and the left button as given; answers UpdateInput.
    bool Step(float x, float y, bool down)
    {
        MoveTo(x, y);
        // The button's level is set anew each frame, so passing true twice running means held, not
        // pressed again.
        Button(App::kMouseLeft, down);
        bool fired = false;
        Frame([&] { fired = m_button.UpdateInput(); });
        return fired;
    }

    UI::CUISpriteFrame m_frame;
    UI::CUIButton m_button;
};

TEST_F(ButtonTest, FramedButtonIsHitInsideItsFrame)
{
    EXPECT_FLOAT_EQ(m_button.m_bounds.x, 100.0f);
    EXPECT_FLOAT_EQ(m_button.m_bounds.w, 120.0f);
    EXPECT_FLOAT_EQ(m_button.m_bounds.h, 20.0f);
    struct Case {
        float x;
        float y;
        bool inside;
    };
    // The edges belong to the button: (220, 120) is exactly 100 + 120 and 100 + 20 and still
    // counts, while one pixel further out on either axis does not.
    for (const Case& c : {Case{100, 100, true}, Case{220, 120, true}, Case{160, 110, true}, Case{99, 110, false},
                          Case{160, 121, false}, Case{221, 100, false}}) {
        EXPECT_EQ(m_button.IsInside(UI::ToDrawingSpace({c.x, c.y})), c.inside) << c.x << "," << c.y;
    }
}

TEST_F(ButtonTest, PressesFireOnceAndLatchesHoldUntilAClickElsewhere)
{
    // A plain button held down answers once; releasing over it hovers.
    EXPECT_TRUE(Step(150, 110, true));
    EXPECT_EQ(m_button.m_state, UI::kStatePressed);
    EXPECT_FALSE(Step(150, 110, true));
    EXPECT_FALSE(Step(150, 110, false));
    EXPECT_EQ(m_button.m_state, UI::kStateHovered);

    // A press that began outside and slides on does not press it.
    EXPECT_FALSE(Step(400, 400, true));
    // The button is down and the pointer inside, but the press edge fell in the frame before, at
    // (400, 400).
    EXPECT_FALSE(Step(150, 110, true));
    EXPECT_NE(m_button.m_state, UI::kStatePressed);
    EXPECT_FALSE(Step(150, 110, false));

    m_button.m_latching = 1;
    EXPECT_TRUE(Step(150, 110, true));
    EXPECT_EQ(m_button.m_state, UI::kStateLatched);
    EXPECT_FALSE(Step(150, 110, false));
    // Pressing a latched button again neither fires nor releases it. Moving away with the button
    // up does not either; only the new press at (400, 400) returns it to idle.
    EXPECT_FALSE(Step(150, 110, true));
    EXPECT_FALSE(Step(400, 400, false));
    EXPECT_EQ(m_button.m_state, UI::kStateLatched);
    EXPECT_FALSE(Step(400, 400, true));
    EXPECT_EQ(m_button.m_state, UI::kStateIdle);

    m_button.m_state = UI::kStateDisabled;
    EXPECT_FALSE(Step(150, 110, false));
    EXPECT_FALSE(Step(150, 110, true));
}

TEST_F(ButtonTest, CaptionWithoutFrameIsHitAlongItsTurnedQuad)
{
    UI::CUIText batch;
    // The batch is given a font but no Init, since this test measures and hits the caption without
    // drawing it.
    batch.m_font = &UI::CUIResources::Get().m_fonts[0];
    UI::CUIButton button;
    button.m_text = &batch;
    button.m_captionHAlign = 3;  // the pen starts on the centre
    button.m_captionVAlign = 3;
    button.m_captionSize = 16.0f;
    button.m_captionStyle.rotation = std::numbers::pi_v<float> / 2.0f;
    button.Init();
    button.m_caption.m_text = u"AAAA";
    button.m_caption.m_length = 4;
    button.Layout();
    // Unturned, the box of "AAAA" runs 31 pixels along the baseline, 9 above it and 2 below; turned a quarter
    // clockwise it spans x from -3 to 8 and y from -32 to -1.
    EXPECT_TRUE(button.IsInside({3.0f, -20.0f}));
    // This point would lie within the unturned box, so a hit test that ignored the rotation would
    // fail here.
    EXPECT_FALSE(button.IsInside({20.0f, 3.0f}));
    EXPECT_FALSE(button.IsInside({3.0f, 5.0f}));
}

}  // namespace
