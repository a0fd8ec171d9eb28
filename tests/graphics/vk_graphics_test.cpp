/*
 * Exercises the Vulkan backend without a window: it renders frames into off-screen back buffers,
 * copies the pixels back to the CPU and compares them with expected bytes. A single backend is
 * built before the first test and shared by the whole suite, so clear colour, viewport, stencil
 * count and buffer size carry over from one test to the next. Each test that renders therefore
 * sets its own clear colour, and a test that changes the size or pushes state puts it back. The
 * destroy queue test draws nothing and relies on a background worker, so it works with sleeps and
 * an atomic counter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/panel.h"
#include "platform/service_locator.h"
#include "core/aligned_heap.h"
#include "core/destroy_queue.h"
#include "core/linear_arena.h"
#include "graphics/vk_builder.h"
#include "graphics/vk_graphics.h"

namespace {

// The sides differ so that swapped width and height would show up; 64 / 32 also gives the exact
// aspect ratio 2.0 that the first test expects.
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 32;

// One headless backend for the suite: lavapipe (or whatever device there is) drawing into off-screen back buffers.
class VkGraphicsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The arena is process-wide, so it is created only if nothing has set it up yet. The size
        // passed is 64 * 1,048,576 = 67,108,864.
        if (CLinearArena::Get().m_block == nullptr) {
            CLinearArena::Get().Create(64u << 20);
        }
        s_backend = new Graphics::CVkGraphics();
        s_backend->CreateDevice();
        s_backend->CreateOffscreenSwapChain(kWidth, kHeight);
        s_backend->CreateResources({});
        App::CServiceLocator::Get().m_graphics = s_backend;
    }

    static void TearDownTestSuite()
    {
        // The locator holds a plain pointer to the backend, so it is cleared before the object is
        // shut down and deleted; otherwise it would dangle.
        App::CServiceLocator::Get().m_graphics = nullptr;
        s_backend->Shutdown();
        delete s_backend;
        s_backend = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // a backend that lacks a device or swap chain.
        ASSERT_TRUE(s_backend->HasDevice()) << "no Vulkan 1.3 device";
        ASSERT_TRUE(s_backend->HasSwapChain());
    }

    static void SetClear(float r, float g, float b, float a)
    {
        s_backend->m_clearColour[0] = r;
        s_backend->m_clearColour[1] = g;
        s_backend->m_clearColour[2] = b;
        s_backend->m_clearColour[3] = a;
    }

    static std::vector<uint8_t> Pixel(const std::vector<uint8_t>& rgba, uint32_t x, uint32_t y)
    {
        // Rows are tightly packed, four bytes per pixel, with a stride of kWidth: (3, 3) starts at
        // byte (3 * 64 + 3) * 4 = 780. This holds only for images of the suite's normal width, and
        // the index is not range-checked.
        const size_t at = (static_cast<size_t>(y) * kWidth + x) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }

    static Graphics::CVkGraphics* s_backend;
};

Graphics::CVkGraphics* VkGraphicsTest::s_backend = nullptr;

TEST_F(VkGraphicsTest, HeadlessFrameReadsBackAsTheClearColour)
{
    EXPECT_FLOAT_EQ(s_backend->GetAspectRatio(), 2.0f);
    EXPECT_EQ(s_backend->GetViewport(), (Graphics::Viewport{0, 0, kWidth, kHeight, 0, 1}));
    // Several frames through both frame slots; the last one is what is read back.
    const float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0.2f, 0.6f, 1.0f, 1.0f}};
    for (const auto& colour : colours) {
        SetClear(colour[0], colour[1], colour[2], colour[3]);
        bool called = false;
        // The lambda captures a local by reference, and the flag is checked straight afterwards,
        // so the callback has to run before RenderFrame returns.
        s_backend->RenderFrame([&] { called = true; }, 0, nullptr);
        EXPECT_TRUE(called);
    }
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(s_backend->ReadBackBuffer(rgba, width, height));
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    ASSERT_EQ(rgba.size(), size_t{kWidth} * kHeight * 4);
    // The last colour scales to whole bytes: 0.2 * 255 = 51, 0.6 * 255 = 153 and 1.0 * 255 = 255,
    // so an exact comparison works without a tolerance.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        ASSERT_EQ(rgba[i + 0], 51) << "pixel " << i / 4;
        ASSERT_EQ(rgba[i + 1], 153) << "pixel " << i / 4;
        ASSERT_EQ(rgba[i + 2], 255) << "pixel " << i / 4;
        ASSERT_EQ(rgba[i + 3], 255) << "pixel " << i / 4;
    }
}

TEST_F(VkGraphicsTest, RenderTargetStackRestoresTheBackBufferWithItsFullViewport)
{
    VkDevice device = s_backend->Device();
    // An 8 x 8 colour target, made ready for drawing on a builder.
    VkImageCreateInfo imageInfo{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = VK_FORMAT_R8G8B8A8_UNORM;
    imageInfo.extent = {8, 8, 1};
    imageInfo.mipLevels = 1;
    imageInfo.arrayLayers = 1;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    imageInfo.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    VkImage image = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateImage(device, &imageInfo, nullptr, &image), VK_SUCCESS);
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(device, image, &requirements);
    VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex =
        s_backend->FindMemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    VkDeviceMemory memory = VK_NULL_HANDLE;
    ASSERT_EQ(vkAllocateMemory(device, &allocate, nullptr, &memory), VK_SUCCESS);
    vkBindImageMemory(device, image, memory, 0);
    VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = imageInfo.format;
    viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkImageView view = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateImageView(device, &viewInfo, nullptr, &view), VK_SUCCESS);

    Graphics::CVkBuilder builder;
    builder.Init();
    builder.Begin();
    // Starting from UNDEFINED discards the old contents, which is fine for a new image. Both queue
    // family indices stay 0, and equal values mean no ownership transfer.
    VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.newLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    barrier.image = image;
    barrier.subresourceRange = viewInfo.subresourceRange;
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(builder.CommandList(), &dependency);
    // Read before submitting, because the submit moves the value on by one: if it is 4 here,
    // SubmitAndWait must return 5.
    const uint64_t signalled = builder.FenceValue();
    EXPECT_EQ(builder.SubmitAndWait(), signalled + 1);

    Graphics::RenderTargetBinding outer;
    outer.m_targetCount = 1;
    // The binding stores the address of the local view, and the copy below shares it, so the view
    // has to outlive the frame.
    outer.m_targets = &view;
    outer.m_extent = {8, 8};
    outer.m_viewport = Graphics::Viewport{0, 0, 8, 8, 0, 1};
    outer.m_scissor = VkRect2D{{0, 0}, {8, 8}};
    Graphics::RenderTargetBinding inner = outer;
    inner.m_viewport = Graphics::Viewport{0, 0, 4, 4, 0, 1};

    SetClear(0, 0, 0, 1);
    std::vector<Graphics::Viewport> seen;
    s_backend->RenderFrame(
        [&] {
            s_backend->PopRenderTarget();  // an empty stack: nothing happens
            // A deliberately odd viewport, set while the stack is empty. The last pop must yield
            // the full 64 x 32 area and not this one, which shows that emptying the stack resets
            // the viewport instead of restoring the earlier value.
            s_backend->SetViewport(Graphics::Viewport{1, 1, 10, 10, 0, 1});
            seen.push_back(s_backend->GetViewport());
            s_backend->PushRenderTarget(outer);
            seen.push_back(s_backend->GetViewport());
            s_backend->PushRenderTarget(inner);
            seen.push_back(s_backend->GetViewport());
            s_backend->PopRenderTarget();
            seen.push_back(s_backend->GetViewport());
            EXPECT_EQ(s_backend->RenderTargetDepth(), 1u);
            s_backend->PopRenderTarget();
            seen.push_back(s_backend->GetViewport());
            EXPECT_EQ(s_backend->RenderTargetDepth(), 0u);
            // The back buffer is bound again: a clear of one rectangle lands in it.
            SetClear(1, 1, 1, 1);
            // Covers x and y from 0 to 3, so (3, 3) turns white while (4, 0), just outside, keeps
            // the black of the frame's opening clear.
            const Graphics::ClearRect rect{0, 0, 4, 4};
            s_backend->ClearBackBuffer(Graphics::kClearStencil, 1, &rect);  // not a colour clear: nothing
            s_backend->ClearBackBuffer(Graphics::kClearColour, 1, &rect);
        },
        0, nullptr);
    EXPECT_EQ(seen, (std::vector<Graphics::Viewport>{{1, 1, 10, 10, 0, 1},
                                                     {0, 0, 8, 8, 0, 1},
                                                     {0, 0, 4, 4, 0, 1},
                                                     {0, 0, 8, 8, 0, 1},
                                                     {0, 0, kWidth, kHeight, 0, 1}}));
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(s_backend->ReadBackBuffer(rgba, width, height));
    EXPECT_EQ(Pixel(rgba, 0, 0), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(rgba, 3, 3), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(rgba, 4, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(rgba, kWidth - 1, kHeight - 1), (std::vector<uint8_t>{0, 0, 0, 255}));

    // The GPU must be done with the view before it is destroyed. The view then goes before its
    // image, and the image before the memory bound to it.
    s_backend->WaitForGpu();
    builder.Release();
    vkDestroyImageView(device, view, nullptr);
    vkDestroyImage(device, image, nullptr);
    vkFreeMemory(device, memory, nullptr);
}

TEST_F(VkGraphicsTest, StencilReferenceStackCountsAndPoppingAtZeroEndsTheProcess)
{
    s_backend->PushStencilRef();
    s_backend->PushStencilRef();
    EXPECT_EQ(s_backend->m_stencilRef, 2u);
    s_backend->PopStencilRef();
    s_backend->PopStencilRef();
    EXPECT_EQ(s_backend->m_stencilRef, 0u);
    // This style runs the test again in a fresh child process instead of continuing from a bare
    // fork, which matters when other threads are running. The fatal pop happens in the child, so
    // the count here stays 0. The expected 255 is the low eight bits of 0xFFFFFFFF.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(s_backend->PopStencilRef(), ::testing::ExitedWithCode(255), "fatal error 0xFFFFFFFF");
}

class CCountingObject final : public IObject {
public:
    explicit CCountingObject(std::atomic<int>* pReleases) : m_releases(pReleases) {}
    void Release() override { ++*m_releases; }

private:
    // Borrowed from the test and must outlive the object; atomic because the worker thread
    // increments it while the test thread polls it.
    std::atomic<int>* m_releases;
};

TEST_F(VkGraphicsTest, RenderWorkerReleasesAQueuedObjectOnlyOnceItIsElevenFramesOld)
{
    std::atomic<int> releases{0};
    CDestroyQueue& queue = CDestroyQueue::Get();
    queue.Push({"Test Object", NewAligned<CCountingObject>(&releases), {}, 0});
    // Ten advances leave the entry one frame short of the limit; the single advance after the
    // sleep makes it eleven.
    for (int frame = 0; frame < 10; ++frame) {
        queue.AdvanceFrame();
    }
    // Several idle passes of the worker (one every 10 ms) find the entry too young.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(releases.load(), 0);
    queue.AdvanceFrame();
    // Polls for up to 300 * 10 ms = 3 seconds but stops at the first release, so a slow machine
    // gets time and a fast one does not wait.
    for (int wait = 0; wait < 300 && releases.load() == 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(releases.load(), 1);
    EXPECT_EQ(queue.Count(), 0u);
}

// A panel that exists only as the sizes the backend reads.
class CSizedPanel final : public App::CPanel {
public:
    void Create() override {}
    void Destroy() override {}
    bool HasFocus() override { return false; }
};

TEST_F(VkGraphicsTest, ResizeRebuildsTheBackBuffersAndTheNextFrameUsesThem)
{
    CSizedPanel panel;
    panel.m_clientRect = App::MonitorRect{0, 0, 40, 20};
    s_backend->Resize(&panel);
    // The new extent and viewport are checked only after this submit has finished.
    s_backend->SubmitAndWait();
    EXPECT_EQ(s_backend->BackBufferExtent().width, 40u);
    EXPECT_EQ(s_backend->GetViewport(), (Graphics::Viewport{0, 0, 40, 20, 0, 1}));
    SetClear(0, 0, 1, 1);
    // An empty callback is allowed, so the frame holds nothing but the clear.
    s_backend->RenderFrame({}, 0, nullptr);
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(s_backend->ReadBackBuffer(rgba, width, height));
    EXPECT_EQ(width, 40u);
    EXPECT_EQ(height, 20u);
    // Byte 2 is the blue channel of the first pixel. Pixel() is not used because its 64-pixel
    // stride does not fit a 40-pixel row.
    EXPECT_EQ(rgba[2], 255);

    // Returns the shared backend to the suite's size, since the other tests expect a 64 x 32
    // viewport and image whatever order they run in.
    panel.m_clientRect = App::MonitorRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
    s_backend->Resize(&panel);
    s_backend->SubmitAndWait();
}

}  // namespace
