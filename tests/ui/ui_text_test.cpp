/*
 * Checks the layout arithmetic of the UI's text batches against positions worked out by hand on a
 * synthetic font with small whole-number metrics. A style is applied to a batch, a string is added
 * or measured, and the resulting glyph instances, origins and measures are compared with those
 * metrics. Screen positions have their origin in the centre of an 800 by 600 area with y upwards,
 * so the top-left corner is (-400, 300), while rectangles count from that corner with y downwards.
 * The 3D cases check capacity, placement around an object's origin and the release of the
 * renderer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>

#include "core/destroy_queue.h"
#include "core/hash_name.h"
#include "resources/resource_pack.h"
#include "graphics/mesh_renderer.h"
#include "support/temp_folder.h"
#include "ui/text_3d.h"
#include "ui/transform_2d.h"
#include "ui/ui_resources.h"
#include "ui/ui_text.h"
#include "ui_test_env.h"

namespace {

using UI::Point2;
using UI::Rect;

// Style size 16 at scale 1 on the synthetic font: glyph scale 1, padding 1, ascent 9, descent 2.
class UiTextTest : public UITest::UiTest {
protected:
    // The base fixture comes up before the batch is prepared, and TearDown undoes the two in the
    // opposite order. Tests that change m_style apply it again before they use the batch.
    void SetUp() override
    {
        UiTest::SetUp();
        PrepareBatch(m_batch, 64);
        m_style.size = 16.0f;
        m_batch.ApplyStyle(m_style);
    }
    void TearDown() override
    {
        m_batch.Release();
        UiTest::TearDown();
    }

    UI::CUIText m_batch;
    UI::TextStyle m_style;
};

// The receiver acts on a point first and the argument second. The reverse order would turn the
// translated point (11, 20) and give (20, -11).
TEST(Transform2D, ConcatenateComposesInOrder)
{
    const UI::Transform2D m{2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    UI::Transform2D same = m;
    same.Concatenate(UI::Transform2D{});
    // Compared byte for byte: the identity must return the same bits, not merely close values.
    EXPECT_EQ(std::memcmp(&same, &m, sizeof(m)), 0);

    // A positive quarter turn is clockwise with y upwards: (1, 0) becomes (0, -1), and the
    // translation then gives (10, 19).
    UI::Transform2D turned = UI::Transform2D::Rotation(std::numbers::pi_v<float> / 2.0f);
    turned.Concatenate(UI::Transform2D::Translation(10.0f, 20.0f));
    const Point2 p = turned.Apply({1.0f, 0.0f});
    EXPECT_NEAR(p.x, 10.0f, 1e-6f);
    EXPECT_NEAR(p.y, 19.0f, 1e-6f);
}

TEST_F(UiTextTest, PenStartFollowsAlignmentsOffsetsAndRectangle)
{
    struct Case {
        uint32_t hAlign;
        uint32_t vAlign;
        float offsetX;
        float offsetY;
        const Rect* pRect;
        std::u16string text;
        Point2 pen;
    };
    const Rect box{100.0f, 50.0f, 200.0f, 100.0f};
    // In the last case the offsets push inwards from the right and bottom edges: x is -400 + 300 -
    // 10 - 1 - 15 = -126, and y is 300 - 150 + 5 + 2 = 157.
    const Case cases[] = {
        {0, 0, 0, 0, nullptr, u"A", {-401.0f, 291.0f}},   // left edge less the first bearing, ascent below the top
        {1, 0, 0, 0, nullptr, u"A", {-4.5f, 291.0f}},     // layout width w + pad = 7, centred
        {2, 0, 0, 0, nullptr, u"A", {392.0f, 291.0f}},    // right edge less the width
        {3, 3, 0, 0, nullptr, u"A", {-1.0f, 0.0f}},       // other codes: only the bearing moves the pen
        {0, 1, 0, 0, nullptr, u"A", {-401.0f, -4.0f}},    // -A/2 + D/4
        {0, 2, 0, 0, nullptr, u"A", {-401.0f, -298.0f}},  // descent above the bottom
        {0, 0, 10, 5, &box, u"A", {-291.0f, 236.0f}},     // insets from the rectangle's top-left
        {2, 2, 10, 5, &box, u"AB", {-126.0f, 157.0f}},    // layout width 8 + 7 = 15
    };
    for (const Case& c : cases) {
        m_style.hAlign = c.hAlign;
        m_style.vAlign = c.vAlign;
        m_style.offsetX = c.offsetX;
        m_style.offsetY = c.offsetY;
        m_batch.ApplyStyle(m_style);
        Point2 pen;
        Point2 pivot;
        m_batch.ComputeOrigin(c.text, pen, pivot, c.pRect);
        EXPECT_FLOAT_EQ(pen.x, c.pen.x) << c.hAlign << "/" << c.vAlign;
        EXPECT_FLOAT_EQ(pen.y, c.pen.y) << c.hAlign << "/" << c.vAlign;
    }
    // A fresh style keeps the alignments and offsets of the last case out of the pivot check.
    m_style = UI::TextStyle{};
    m_style.size = 16.0f;
    m_style.pivotX = 0.5f;
    m_style.pivotY = 1.0f;
    Point2 pen;
    Point2 pivot;
    m_batch.ApplyStyle(m_style).ComputeOrigin(u"AB", pen, pivot);
    // The pivot is a fraction of the text's size: 0.5 of the layout width 15, and 1.0 of the
    // ascent 9. The descent is left out, or y would be 11.
    EXPECT_FLOAT_EQ(pivot.x, 7.5f);
    EXPECT_FLOAT_EQ(pivot.y, 9.0f);
}

TEST_F(UiTextTest, GlyphInstancesCarryAtlasRectangleColourAndPlacement)
{
    m_style.r = 0.25f;
    m_style.a = 0.5f;
    ASSERT_TRUE(m_batch.ApplyStyle(m_style).AddString(u"A B"));
    // Asserted rather than expected, because both instances are dereferenced below.
    ASSERT_EQ(m_batch.GlyphCount(), 2u);  // the space only moves the pen
    const UI::GlyphInstance& a = *m_batch.Instance(0);
    EXPECT_FLOAT_EQ(a.look.u, 1.0f / 16.0f);
    // The v coordinate is flipped: a cell that starts at 0.5 and is 0.125 high is stored as 1 -
    // 0.625 = 0.375.
    EXPECT_FLOAT_EQ(a.look.v, 1.0f - (0.5f + 0.125f));
    EXPECT_FLOAT_EQ(a.look.uWidth, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(a.look.r, 0.25f);
    EXPECT_FLOAT_EQ(a.look.a, 0.5f);
    // Scale (w + pad, h + pad); bottom-left at the bearing point, (h - by) below the baseline.
    EXPECT_FLOAT_EQ(a.transform.a, 7.0f);
    EXPECT_FLOAT_EQ(a.transform.d, 11.0f);
    // The pen starts at (-401, 291); the bearing of 1 brings x back to the screen's left edge, and
    // the 2 below the baseline give y = 289.
    EXPECT_FLOAT_EQ(a.transform.tx, -400.0f);
    EXPECT_FLOAT_EQ(a.transform.ty, 289.0f);
    EXPECT_FLOAT_EQ(m_batch.Instance(1)->transform.tx, -400.0f + 8.0f + 4.0f);
}

TEST_F(UiTextTest, RotationTurnsGlyphsAboutThePivot)
{
    m_style.rotation = std::numbers::pi_v<float> / 2.0f;
    // Alignment code 3 leaves only the bearing in the pen start, which keeps the numbers of the
    // turn small.
    m_style.hAlign = 3;
    m_style.vAlign = 3;
    m_batch.ApplyStyle(m_style).AddString(u"A");
    // The quad's corner sits at (1, -2) from the pivot (the pen start (-1, 0)); a quarter turn takes it to (-2, -1).
    const Point2 corner = m_batch.Instance(0)->transform.Apply({0.0f, 0.0f});
    // The turned offset is added back to the pivot: -1 - 2 = -3 and 0 - 1 = -1.
    EXPECT_NEAR(corner.x, -3.0f, 1e-5f);
    EXPECT_NEAR(corner.y, -1.0f, 1e-5f);
}

TEST_F(UiTextTest, FullBatchKeepsWhatFitAndRefusesTheRest)
{
    UI::CUIText small;
    PrepareBatch(small, 64);
    small.ApplyStyle(m_style);
    // With 70 characters for 64 places, the first 64 are stored before the call reports failure,
    // so false does not mean that nothing was added.
    EXPECT_FALSE(small.AddString(std::u16string(70, u'x')));
    EXPECT_EQ(small.GlyphCount(), 64u);
    EXPECT_FALSE(small.AddString(static_cast<const char16_t*>(nullptr)));
    small.Draw(nullptr);
    EXPECT_EQ(small.GlyphCount(), 0u);  // clear-after-draw
    // This batch belongs to the test alone; TearDown releases only m_batch.
    small.Release();
}

TEST_F(UiTextTest, CharactersWithoutGlyphAreSkipped)
{
    // A font with letters only and no substitute glyph.
    TestSupport::CTempFolder folder;
    const std::string path = (folder.Path() / "letters.ufa").string();
    const std::vector<uint8_t> bytes = UITest::SyntheticFontBytes(UITest::SyntheticGlyphs({65, 66}));
    // The stream is a temporary that closes at the end of this statement, so the bytes are flushed
    // before the loader opens the same path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    UI::CGameFontLoader letters;
    letters.Load(path.c_str());
    m_batch.m_font = &letters;
    m_batch.ApplyStyle(m_style);
    // A skipped character is not a failure: the call returns true although no glyph was stored.
    EXPECT_TRUE(m_batch.AddString(u"\u263A\u00E9"));
    EXPECT_EQ(m_batch.GlyphCount(), 0u);
    EXPECT_TRUE(m_batch.AddString(u"A\u263AB"));
    ASSERT_EQ(m_batch.GlyphCount(), 2u);
    // The distance is the advance of A alone, so a missing character takes no width either.
    EXPECT_FLOAT_EQ(m_batch.Instance(1)->transform.tx - m_batch.Instance(0)->transform.tx, 8.0f);
}

TEST_F(UiTextTest, WrappedTextGrowsUpwardFromTheBaseline)
{
    Point2 pen;
    Point2 pivot;
    const Rect narrow{0.0f, 0.0f, 5.0f, 600.0f};  // narrower than any advance
    m_batch.ComputeOrigin(u"ABC", pen, pivot, &narrow);
    uint32_t lines = 0;
    ASSERT_TRUE(m_batch.AddWrappedString(u"ABC", lines, &narrow));
    // The break before the first character leaves an empty line at the start, so the count is 1 +
    // 3 and exceeds the number of lines that hold glyphs.
    EXPECT_EQ(lines, 4u);  // every character starts a line, the first included
    ASSERT_EQ(m_batch.GlyphCount(), 3u);
    const float lineStep = 9.0f + 2.0f;
    EXPECT_FLOAT_EQ(m_batch.Instance(2)->transform.ty, pen.y - 2.0f);  // the last line on the baseline
    // The first glyph sits two line steps of 11 higher, 22 above the last one.
    EXPECT_FLOAT_EQ(m_batch.Instance(0)->transform.ty, pen.y - 2.0f + 2.0f * lineStep);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(m_batch.Instance(i)->transform.tx, pen.x + 1.0f);
    }

    const Rect wide{0.0f, 0.0f, 400.0f, 600.0f};
    EXPECT_TRUE(m_batch.AddWrappedString(u"AB", lines, &wide));
    EXPECT_EQ(lines, 1u);
    // An empty string succeeds and counts as one line, whereas null fails and sets the count to
    // zero; the old value of lines does not survive either call.
    EXPECT_TRUE(m_batch.AddWrappedString(u"", lines, &wide));
    EXPECT_EQ(lines, 1u);
    EXPECT_FALSE(m_batch.AddWrappedString(nullptr, lines, &wide));
    EXPECT_EQ(lines, 0u);
}

TEST_F(UiTextTest, MeasuresAgreeWithTheLayoutRules)
{
    struct Case {
        std::u16string text;
        float width;
    };
    // One glyph: w + pad/2; more: advances, then the last glyph's right edge from the first bearing.
    for (const Case& c : {Case{u"A", 6.5f}, Case{u"AB", 14.5f}, Case{u"A ", 12.0f}, Case{u" ", 4.0f}}) {
        // AB is the advance 8 plus 6.5 for the last glyph, and a trailing blank counts with its
        // advance, 8 + 4 = 12. These widths are half a padding less than the layout width used for
        // alignment: 6.5 against 7 for A.
        const UI::TextMeasure measure = m_batch.MeasureString(c.text);
        EXPECT_FLOAT_EQ(measure.width, c.width) << std::string(c.text.begin(), c.text.end());
        EXPECT_FLOAT_EQ(measure.ascent, 9.0f);
        EXPECT_FLOAT_EQ(measure.descent, 2.0f);
    }
    const Rect one = m_batch.MeasureBounds(u"A");
    EXPECT_FLOAT_EQ(one.x, -400.0f);
    EXPECT_FLOAT_EQ(one.y, 289.0f);
    EXPECT_FLOAT_EQ(one.w, 7.0f);
    EXPECT_FLOAT_EQ(one.h, 11.0f);
    // Blank ends have no quad: the box runs between the first and the last drawn glyph.
    const Rect padded = m_batch.MeasureBounds(u" A ");
    // The pen starts at -400, with no bearing to take off for the leading blank; its advance 4 and
    // the bearing 1 of A then give -395.
    EXPECT_FLOAT_EQ(padded.x, -395.0f);
    EXPECT_FLOAT_EQ(padded.w, 7.0f);
    const Rect none = m_batch.MeasureBounds(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(none.w, 0.0f);
    EXPECT_EQ(none.x, 0.0f);
}

TEST_F(UiTextTest, ZeroScaleGivesZeroSizedGlyphs)
{
    m_style.scale = 0.0f;
    m_batch.ApplyStyle(m_style);
    // Zero is kept as a real scale and not replaced by a default, and the glyphs still take up
    // instances.
    EXPECT_EQ(m_batch.m_glyphScale, 0.0f);
    EXPECT_EQ(m_batch.m_padding, 0.0f);
    m_batch.AddString(u"AB");
    ASSERT_EQ(m_batch.GlyphCount(), 2u);
    EXPECT_EQ(m_batch.Instance(0)->transform.a, 0.0f);
    // The advances shrink to zero too, so both glyphs share one position.
    EXPECT_EQ(m_batch.Instance(1)->transform.tx, m_batch.Instance(0)->transform.tx);
}

TEST_F(UiTextTest, FontKindsSelectMaterialPairs)
{
    UI::CUIResources& resources = UI::CUIResources::Get();
    UI::CUIText a;
    UI::CUIText b;
    // Either kind of a pair selects both materials: the plain one goes to m_material and the
    // stencil-reading one to m_readStencilMaterial.
    resources.ApplyFont(UI::kTextDefaultRStencil, a);
    resources.ApplyFont(UI::kTextDefault, b);
    EXPECT_EQ(a.m_material, b.m_material);
    EXPECT_EQ(a.m_readStencilMaterial, b.m_readStencilMaterial);
    // The first index follows the font, 0 for the default and 2 for the system font, and the
    // second is the kind.
    EXPECT_EQ(a.m_material, resources.m_interface.m_textMaterials[0][UI::kTextDefault]);
    EXPECT_EQ(a.m_readStencilMaterial, resources.m_interface.m_textMaterials[0][UI::kTextDefaultRStencil]);
    EXPECT_EQ(a.m_font, &resources.m_fonts[0]);
    resources.ApplySystemFont(UI::kTextOutlined, a);
    EXPECT_EQ(a.m_font, &resources.m_fonts[2]);
    EXPECT_EQ(a.m_material, resources.m_interface.m_textMaterials[2][UI::kTextOutlined]);
    // The shared batches are bound to the default family's pair of their own kind.
    EXPECT_EQ(resources.m_texts[1].m_material, resources.m_interface.m_textMaterials[0][UI::kTextDefault]);
    EXPECT_EQ(resources.m_texts[6].m_capacity, 64u);
    // Looking the material up by its hashed name ties the table slot to a named resource, not just
    // to another entry of the same table.
    const uint64_t errorSystemKey = HashName(std::string_view("ui_error_text_system_rstencil"));
    EXPECT_EQ(resources.m_interface.m_textMaterials[2][0],
              Resources::CResourcePack::Get().FindMaterial(errorSystemKey));
}

class UiText3DTest : public UITest::UiTest {
protected:
    void Prepare(UI::CUIText3D& text, uint32_t capacity)
    {
        text.m_font = &UI::CUIResources::Get().m_fonts[0];
        // The 2D batches reach glyph scale 1 at size 16; 3D text needs a hundred times that. The
        // size is set before UpdateScale so that the scale follows from it.
        text.m_style.size = 1600.0f;  // one local unit per font pixel
        text.UpdateScale();
        text.m_capacity = capacity;
        // With this flag at zero, Release hands the renderer to the destroy queue, as the last
        // test checks.
        text.m_rendererInArena = 0;
        text.m_dynamicInstances = 0;
        text.CreateRenderer();
    }
};

TEST_F(UiText3DTest, NameFillsItsCapacityExactly)
{
    UI::CUIText3D text;
    Prepare(text, 12);
    // Twelve glyphs fill the batch without an error, and only the thirteenth is refused.
    EXPECT_TRUE(text.AddString(u"ABCDEFGHIJKL"));
    EXPECT_EQ(text.GlyphCount(), 12u);
    EXPECT_FALSE(text.AddString(u"M"));
    text.Init();
    text.Release();
}

TEST_F(UiText3DTest, CentredTextSitsOnTheObjectsOrigin)
{
    UI::CUIText3D text;
    Prepare(text, 4);
    const Math::Vector4 origin = text.ComputeOrigin(u"A");
    // Worked out, the origin is (-4.5, -4).
    EXPECT_FLOAT_EQ(origin.x, -1.0f - 7.0f / 2.0f);
    EXPECT_FLOAT_EQ(origin.y, -9.0f / 2.0f + 2.0f / 4.0f);  // the baseline A/2 - D/4 below the origin
    text.AddString(u"A");
    const UI::Glyph3DInstance& glyph = *text.Instance(0);
    EXPECT_FLOAT_EQ(glyph.matrix[0], 7.0f);
    EXPECT_FLOAT_EQ(glyph.matrix[5], 11.0f);
    // The corner lands at (-3.5, -6), so the quad, 7 wide, spans -3.5 to 3.5 and is centred on the
    // object.
    EXPECT_FLOAT_EQ(glyph.matrix[12], origin.x + 1.0f);
    EXPECT_FLOAT_EQ(glyph.matrix[13], origin.y - 2.0f);
    EXPECT_FLOAT_EQ(glyph.matrix[15], 1.0f);
    text.Release();
}

TEST_F(UiText3DTest, HeapRendererWaitsInTheDestroyQueue)
{
    UI::CUIText3D text;
    Prepare(text, 4);
    // The queue is shared and may already hold entries, so the test checks its growth and not an
    // absolute count.
    const uint64_t before = CDestroyQueue::Get().Count();
    text.Release();
    EXPECT_EQ(CDestroyQueue::Get().Count(), before + 1);
    EXPECT_EQ(text.m_renderer, nullptr);
    // Drained here so that the renderer does not stay queued after the test.
    CDestroyQueue::Get().DrainAll();
}

}  // namespace
