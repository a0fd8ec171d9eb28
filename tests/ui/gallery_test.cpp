// The widget gallery drawn headless on the GPU: the picture is written to build/ui_gallery.png for a person to look
// at, and a few of its pixels are checked: a caret, a check box's tick and a row clipped by its list's frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input_controls.h"
#include "platform/input_sdl.h"
#include "support/gpu_readback.h"
#include "support/ui_stage.h"
#include "widget_gallery.h"

namespace {

using TestSupport::CUiStage;
using TestSupport::PixelAt;
using TestSupport::Rgb;

class GalleryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_gallery = new UITest::CWidgetGallery();
        s_stage.Build([] { s_gallery->Init(); }, [] { s_gallery->PostInit(); });
    }

    static void TearDownTestSuite()
    {
        s_stage.Shutdown([] { s_gallery->Release(); });
        delete s_gallery;
    }

    static std::vector<uint8_t> Draw()
    {
        return s_stage.Draw([] { s_gallery->Render(); });
    }

    static inline CUiStage s_stage;
    static inline UITest::CWidgetGallery* s_gallery = nullptr;
};

TEST_F(GalleryTest, EveryWidgetDrawsLegiblyWithCaretTickAndClipping)
{
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    UITest::CWidgetGallery& gallery = *s_gallery;
    // The password field's text selected with Ctrl+A; the tooltip beside a pointer near the bottom right.
    App::CInputSdl& device = s_stage.Device();
    device.SetCursorPosition(650.0f, 600.0f);
    device.SetKey(17, true);
    device.SetKey('A', true);
    CInputControls::Get().Evaluate();
    gallery.m_fields[2].Update();
    device.EndFrame();
    device.SetKey('A', false);
    device.SetKey(17, false);
    ASSERT_TRUE(gallery.m_fields[2].HasSelection());

    const std::vector<uint8_t> rgba = Draw();
    ASSERT_EQ(rgba.size(), size_t{CUiStage::kWidth} * CUiStage::kHeight * 4);
    ASSERT_TRUE(TestSupport::WritePng(std::string(ORRIVANE_BUILD_DIR) + "/ui_gallery.png", rgba, CUiStage::kWidth,
                                      CUiStage::kHeight));

    // The caret: its bar runs down the middle of its sprite, in the caret's grey.
    UI::CUITextField& editing = gallery.m_fields[1];
    ASSERT_TRUE(editing.CaretShown());
    UI::Rect caret;
    editing.m_caretSprite.Layout(&editing.m_textRect, &caret);
    const Rgb bar = PixelAt(rgba, caret.x + caret.w / 2.0f, caret.y + caret.h / 2.0f);
    EXPECT_NEAR(bar.r, 128, 12);
    EXPECT_NEAR(bar.g, 128, 12);
    const Rgb beside = PixelAt(rgba, caret.x + caret.w - 1.0f, caret.y + caret.h / 2.0f);
    EXPECT_LT(beside.r, 80);

    // The tick: green over the ticked box, not over the unticked one at the same place of its box.
    auto tickPixel = [&](UI::CUICheckbox& box) {
        const UI::Rect place{gallery.m_list.m_frameRect.x, box.m_bounds.y, box.m_bounds.w, box.m_bounds.h};
        UI::Rect bounds;
        box.m_box.ApplyParams(box.m_boxParams);
        box.m_box.Layout(&place, &bounds);
        return PixelAt(rgba, bounds.x + bounds.w * 15.5f / 32.0f, bounds.y + bounds.h * 20.0f / 32.0f);
    };
    const Rgb ticked = tickPixel(gallery.m_checkboxes[0]);
    EXPECT_GT(ticked.g, 180);
    EXPECT_GT(ticked.g, ticked.r + 40);
    const Rgb unticked = tickPixel(gallery.m_checkboxes[1]);
    EXPECT_LT(unticked.g, 80);

    // A row that the frame's bottom edge cuts: nothing of it below the frame.
    const UI::Rect frame = gallery.m_boxList.m_frameRect;
    const float bottom = frame.y + frame.h;
    bool straddled = false;
    for (UI::CUIOption* pRow : gallery.m_boxList.m_rows) {
        straddled = straddled || (pRow->m_bounds.y < bottom && pRow->m_bounds.y + pRow->m_bounds.h > bottom + 4.0f);
    }
    EXPECT_TRUE(straddled);
    EXPECT_LT(gallery.m_boxList.m_verticalBar.m_visibleFraction, 1.0f);
    const Rgb background = PixelAt(rgba, 5.0f, 5.0f);
    for (float x = frame.x; x < frame.x + frame.w; x += 3.0f) {
        const Rgb below = PixelAt(rgba, x, bottom + 3.0f);
        EXPECT_EQ(below.r, background.r) << x;
        EXPECT_EQ(below.g, background.g) << x;
    }
}

}  // namespace

// Read only by sanitizer builds (see arena_objects.supp).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ORRIVANE_UI_TEST_DIR "/arena_objects.supp";
}
