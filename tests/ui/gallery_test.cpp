// The widget gallery drawn headless on the GPU: the picture is written to build/ui_gallery.png for a person to look
// at, and a few of its pixels are checked: a caret, a check box's tick and a row clipped by its list's frame.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/linear_arena.h"
#include "graphics/resource_manifest.h"
#include "graphics/resource_walks.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_resource_hooks.h"
#include "graphics/vk_uniform_ring.h"
#include "platform/input_controls.h"
#include "platform/input_sdl.h"
#include "platform/service_locator.h"
#include "resources/resource_pack.h"
#include "support/gpu_readback.h"
#include "ui/ui_resources.h"
#include "widget_gallery.h"

namespace {

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;

struct Rgb {
    int r;
    int g;
    int b;
};

class GalleryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The game's working folder, so every "../Resources/..." path resolves.
        const std::string bin = std::string(ORRIVANE_RESOURCES_DIR) + "/../bin";
        if (chdir(bin.c_str()) != 0) {
            return;
        }
        CLinearArena::Get().Create(256u << 20);
        s_backend = new Graphics::CVkGraphics();
        s_backend->CreateDevice();
        s_backend->CreateOffscreenSwapChain(kWidth, kHeight);
        App::CServiceLocator& services = App::CServiceLocator::Get();
        services.m_graphics = s_backend;
        s_device = new App::CInputSdl();
        s_device->Init();
        services.m_input = s_device;
        CInputControls::Get().m_device = s_device;
        CInputControls::Get().BuildTable();
        Resources::CResourcePack& pack = Resources::CResourcePack::Get();
        if (!s_backend->HasDevice() || !pack.LoadIndex()) {
            return;
        }
        Graphics::InstallResourceHooks(pack);
        s_gallery = new UITest::CWidgetGallery();
        s_backend->CreateResources([&pack] {
            App::LoadResourceManifest();
            UI::CUIResources::Get().Load();
            s_gallery->Init();
            s_target = Graphics::CVkRenderTexture::Allocate();
            s_target->m_width = kWidth;
            s_target->m_height = kHeight;
            s_target->m_colourFormats[0] = Graphics::kFormatR8G8B8A8Unorm;
            s_target->m_depth = 1;
            s_target->m_depthFormat = Graphics::kFormatD24UnormS8Uint;
            s_target->Create();
            Graphics::CreateRegisteredResources(pack);
        });
        UI::CUIResources::Get().BindTextures();
        Graphics::CreateRegisteredViews(pack);
        s_target->CreateViews();
        s_gallery->PostInit();
        s_ready = true;
    }

    static void TearDownTestSuite()
    {
        if (s_backend != nullptr && s_backend->HasDevice()) {
            s_backend->WaitForGpu();
            if (s_gallery != nullptr) {
                s_gallery->Release();
            }
            UI::CUIResources::Get().Release();
            Graphics::ReleaseRegisteredResources(Resources::CResourcePack::Get());
            if (s_target != nullptr) {
                s_target->Release();
            }
            Graphics::CVkUniformRing::Get().Release();
            s_backend->Shutdown();
        }
        App::CServiceLocator& services = App::CServiceLocator::Get();
        services.m_graphics = nullptr;
        services.m_input = nullptr;
        CInputControls::Get().m_device = nullptr;
        delete s_gallery;
        delete s_device;
        delete s_backend;
    }

    // One frame of the page into the target, read back as RGBA.
    static std::vector<uint8_t> Draw()
    {
        s_backend->RenderFrame(
            [] {
                s_target->BeginRender(Graphics::kClearColour | Graphics::kClearDepth | Graphics::kClearStencil, 0,
                                      nullptr);
                s_gallery->Render();
                UI::CUIResources::Get().RenderBatches();
                s_target->EndRender();
            },
            0, nullptr);
        s_backend->WaitForGpu();
        return TestSupport::ReadImage(*s_backend, *s_target->ColourTexture(0), kWidth, kHeight, 4);
    }

    static Rgb At(const std::vector<uint8_t>& rgba, float x, float y)
    {
        const size_t at = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }

    static inline Graphics::CVkGraphics* s_backend = nullptr;
    static inline Graphics::CVkRenderTexture* s_target = nullptr;
    static inline App::CInputSdl* s_device = nullptr;
    static inline UITest::CWidgetGallery* s_gallery = nullptr;
    static inline bool s_ready = false;
};

TEST_F(GalleryTest, EveryWidgetDrawsLegiblyWithCaretTickAndClipping)
{
    if (!s_ready) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    UITest::CWidgetGallery& gallery = *s_gallery;
    // The password field's text selected with Ctrl+A; the tooltip beside a pointer near the bottom right.
    s_device->SetCursorPosition(650.0f, 600.0f);
    s_device->SetKey(17, true);
    s_device->SetKey('A', true);
    CInputControls::Get().Evaluate();
    gallery.m_fields[2].Update();
    s_device->EndFrame();
    s_device->SetKey('A', false);
    s_device->SetKey(17, false);
    ASSERT_TRUE(gallery.m_fields[2].HasSelection());

    const std::vector<uint8_t> rgba = Draw();
    ASSERT_EQ(rgba.size(), size_t{kWidth} * kHeight * 4);
    ASSERT_TRUE(TestSupport::WritePng(std::string(ORRIVANE_BUILD_DIR) + "/ui_gallery.png", rgba, kWidth, kHeight));

    // The caret: its bar runs down the middle of its sprite, in the caret's grey.
    UI::CUITextField& editing = gallery.m_fields[1];
    ASSERT_TRUE(editing.CaretShown());
    UI::Rect caret;
    editing.m_caretSprite.Layout(&editing.m_textRect, &caret);
    const Rgb bar = At(rgba, caret.x + caret.w / 2.0f, caret.y + caret.h / 2.0f);
    EXPECT_NEAR(bar.r, 128, 12);
    EXPECT_NEAR(bar.g, 128, 12);
    const Rgb beside = At(rgba, caret.x + caret.w - 1.0f, caret.y + caret.h / 2.0f);
    EXPECT_LT(beside.r, 80);

    // The tick: green over the ticked box, not over the unticked one at the same place of its box.
    auto tickPixel = [&](UI::CUICheckbox& box) {
        const UI::Rect place{gallery.m_list.m_frameRect.x, box.m_bounds.y, box.m_bounds.w, box.m_bounds.h};
        UI::Rect bounds;
        box.m_box.ApplyParams(box.m_boxParams);
        box.m_box.Layout(&place, &bounds);
        return At(rgba, bounds.x + bounds.w * 15.5f / 32.0f, bounds.y + bounds.h * 20.0f / 32.0f);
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
    const Rgb background = At(rgba, 5.0f, 5.0f);
    for (float x = frame.x; x < frame.x + frame.w; x += 3.0f) {
        const Rgb below = At(rgba, x, bottom + 3.0f);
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
