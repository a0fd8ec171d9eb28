#pragma once
// The Vulkan 1.3 backend: instance and device (a hardware device preferred, the software one otherwise), one queue
// shared by the main thread, the builders and the render worker (every submission and present goes through one
// lock), the swap chain of the game window, or an off-screen pair of images of the window's size when no surface
// can be had, the main command list on which every frame and the start-up uploads are recorded, two frames in
// flight paced by one timeline semaphore, the descriptor heaps and the render-target stack.
// Viewports are set with a negative height, so the shaders' clip space keeps y pointing up on a y-down target.
// Every operation but Submit and the queue lock runs on the main thread.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "graphics/graphics_api.h"
#include "graphics/sdl_window_framebuffer.h"
#include "graphics/vk_bound_state.h"
#include "graphics/vk_command_memory.h"
#include "graphics/vk_descriptor_heap.h"
#include "graphics/vk_gpu_buffer.h"
#include "graphics/vk_pass_timer.h"
#include "graphics/vk_raster_hand_off.h"
#include "graphics/vk_sample_counts.h"

struct SDL_Window;

namespace Graphics {

class CVkWorker;

// One entry of the render-target stack. The views live in the render texture that pushed the entry; the images
// are in COLOR_ATTACHMENT_OPTIMAL (colour) and DEPTH_STENCIL_ATTACHMENT_OPTIMAL (depth) while bound.
struct RenderTargetBinding {
    uint32_t m_targetCount = 0;
    const VkImageView* m_targets = nullptr;
    const VkImageView* m_depthStencil = nullptr;  // none: no depth
    uint8_t m_depthHasStencil = 0;
    VkExtent2D m_extent{};
    Viewport m_viewport;
    VkRect2D m_scissor{};
    const char* m_label = nullptr;  // the target's name, for the pass-timing read-out
};

// The clears a pass begins with, done by the attachments' load operations: the device clears whole targets far
// faster that way than by clear commands inside the pass.
struct RenderTargetClear {
    uint32_t m_flags = 0;  // kClearColour, kClearDepth, kClearStencil
    float m_colour[4] = {};
    float m_depth = 1.0f;
    uint32_t m_stencil = 0;
};

VkPrimitiveTopology MapTopology(uint32_t topology);
// The triangles a draw of this topology makes (none for points, lines and patches).
uint32_t TriangleCount(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount);

class CVkGraphics final : public CGraphicsAPI {
public:
    static constexpr uint32_t kFramesInFlight = 2;
    static constexpr VkFormat kBackBufferFormat = VK_FORMAT_R8G8B8A8_UNORM;

    // Placed in the linear arena and stored in the service locator's graphics slot.
    static CVkGraphics* Allocate();

    CVkGraphics() = default;
    ~CVkGraphics() override;

    void CreateDevice() override;
    void CreateSwapChain(App::CPanel* pPanel) override;
    void CreateResources(const Callback& callback) override;
    void ClearBackBuffer(uint32_t flags, uint32_t rectCount, const ClearRect* pRects) override;
    void RenderFrame(const Callback& callback, uint32_t rectCount, const ClearRect* pRects) override;
    void WaitForGpu() override;
    void Resize(App::CPanel* pPanel) override;
    void SubmitAndWait() override;
    void SetFullscreen(bool on) override;
    ScreenPoint WindowToBackBuffer(ScreenPoint point) override;
    void Shutdown() override;
    void DrawProcedural(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount) override;
    bool CanToggleFullscreen() override { return m_tearingSupported == 0; }
    float GetAspectRatio() override { return m_aspectRatio; }
    Viewport GetViewport() override { return m_activeViewport; }
    void SetViewport(const Viewport& viewport) override;
    void PushStencilRef() override;
    void PopStencilRef() override;
    void QueryRaytracingSupport() override;

    // Without a window surface: back buffers of this size that the frame renders into and tests read back.
    void CreateOffscreenSwapChain(uint32_t width, uint32_t height);

    // The render-target stack: a render texture's begin pushes and binds; its end pops and binds what is below,
    // or the back buffer with its full viewport and scissor.
    // Binds the targets; the clear, when given, clears them whole as the pass begins.
    void PushRenderTarget(const RenderTargetBinding& binding, const RenderTargetClear* pClear = nullptr);
    void PopRenderTarget();
    size_t RenderTargetDepth() const { return m_renderTargets.size(); }

    // Services for GPU objects.
    VkInstance Instance() const { return m_instance; }
    VkPhysicalDevice PhysicalDevice() const { return m_physicalDevice; }
    VkDevice Device() const { return m_device; }
    uint32_t QueueFamily() const { return m_queueFamily; }
    // The main command list while it is open (the resource pass, a frame, a resize).
    VkCommandBuffer CommandList() const { return m_commandList; }
    CVkDescriptorHeap& Heap(DescriptorHeapKind kind) { return m_heaps[kind]; }
    uint32_t FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags properties) const;
    // The one queue, for every thread: submissions go through this lock.
    VkResult Submit(const VkSubmitInfo2& submit, VkFence fence = VK_NULL_HANDLE);
    // Signal a timeline value on the queue (after everything submitted before it).
    VkResult SignalTimeline(VkSemaphore semaphore, uint64_t value);
    // Block until a timeline semaphore reaches the value.
    void WaitTimeline(VkSemaphore semaphore, uint64_t value) const;
    uint64_t TimelineValue(VkSemaphore semaphore) const;
    VkSemaphore CreateTimeline(uint64_t initialValue) const;
    // A resettable command pool with one primary list on the backend's queue family.
    // A pool given allocation callbacks must be destroyed with the same.
    bool CreateCommandList(VkCommandPool& pool, VkCommandBuffer& list,
                           const VkAllocationCallbacks* pAllocator = nullptr) const;
    // Submit one closed list and signal a timeline value after it.
    VkResult SubmitList(VkCommandBuffer list, VkSemaphore timeline, uint64_t value);
    void SetDebugName(VkObjectType type, uint64_t handle, const char* name) const;

    bool IsOffscreen() const { return m_offscreen; }
    bool HasDevice() const { return m_device != VK_NULL_HANDLE; }
    bool HasSwapChain() const { return m_swapChainReady; }
    VkExtent2D BackBufferExtent() const { return m_extent; }
    // R8G8B8A8_UNORM, or B8G8R8A8_UNORM where the window surface offers only that; pipelines drawing into the
    // back buffer use this format.
    VkFormat BackBufferFormat() const { return m_format; }
    bool IsHardwareDevice() const { return m_hardwareDevice; }
    bool DrawsFromHostMemory() const override { return m_hostMemoryIsLocal; }
    CSampleCounts* SampleCounts() override { return m_sampleCounts.Enabled() ? &m_sampleCounts : nullptr; }
    // Materials bind their slots as push descriptors when the device has them.
    bool HasPushDescriptors() const { return m_pushDescriptors; }
    // Draws may be skipped by a word the GPU wrote earlier in the frame (see CVkDrawCondition).
    bool HasConditionalRendering() const { return m_conditionalRendering; }
    // The frame in flight whose list is being recorded, 0 to kFramesInFlight - 1.
    uint32_t FrameIndex() const { return m_frameIndex; }
    // Ends the dynamic-rendering pass in progress, so barriers can be recorded; the next push or pop of the
    // render-target stack begins the pass it binds. True when a pass was in progress.
    bool SuspendRendering();
    // Begins again the pass a SuspendRendering ended mid-way, keeping what was drawn into it: the target on top of
    // the stack, or the back buffer, with the viewport it had.
    void ResumeRendering();
    bool IsRendering() const { return m_renderingActive; }
    // Begins the pass of a back buffer bound with its clear still to come, which waits for the first draw or clear
    // into it; they call this before they record.
    void BeginWaitingPass()
    {
        if (m_backBufferWaiting) {
            BeginWaitingBackBuffer();
        }
    }
    void CoverBoundTarget() override;
    // What the main list has bound so far, for binds that would change nothing to be left out.
    CVkBoundState& BoundState() { return m_boundState; }
    // Sets the main list's topology, unless it is set already.
    void SetTopology(VkPrimitiveTopology topology)
    {
        if (m_commandList != VK_NULL_HANDLE && m_boundState.SetTopology(topology)) {
            vkCmdSetPrimitiveTopology(m_commandList, topology);
        }
    }
    // Raised each time the main list is begun: per-frame memory tied to the list may be reused from then on.
    uint64_t ListGeneration() const { return m_listGeneration; }
    // The pass-timing read-out starts its sums again from the next frame (a measuring aid).
    void RestartPassTiming() { m_passTimer.Restart(); }
    // A draw of this many triangles was recorded into the main list: the pass-timing read-out counts it, and a
    // software device is handed the work drawn so far every so many triangles.
    void CountDraw(uint32_t triangles)
    {
        if (m_passTimer.Enabled()) {
            m_passTimer.CountDraw(triangles);
        }
        m_rasterHandOff.CountDraw(m_commandList, triangles);
    }
    // How often the list begun last handed its drawn work to the software rasteriser (a test aid).
    uint32_t RasterHandOffs() const { return m_rasterHandOff.HandOffs(); }
    // Copies the back buffer last rendered (off-screen only) into RGBA bytes, top row first.
    bool ReadBackBuffer(std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height);

    uint8_t m_tearingSupported = 0;
    uint32_t m_imageIndex = 0;
    float m_aspectRatio = 1.0f;
    Viewport m_fullViewport;
    Viewport m_activeViewport;
    VkRect2D m_scissor{};

private:
    struct BackBuffer {
        VkImage image = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;  // off-screen images only
        // With the window's framebuffer: the frame's pixels copied out for the window, in memory kept mapped.
        VkGpuBuffer shown;
        const uint8_t* shownPixels = nullptr;
        VkSemaphore presentReady = VK_NULL_HANDLE;
        VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    };

    bool CreateInstance();
    bool PickPhysicalDevice();
    bool CreateLogicalDevice();
    bool CreateSurface(SDL_Window* pWindow);
    bool BuildSwapChain(uint32_t width, uint32_t height);
    bool BuildOffscreen(uint32_t width, uint32_t height);
    bool CreateShownCopy(BackBuffer& buffer);
    // With the window's framebuffer: the frame's pixels are copied out as its list ends (false without one), and a
    // frame is shown once the next one is submitted, while the device renders that one.
    bool CopyFrameForWindow();
    void ShowFrame(int32_t image);
    void ReleaseBackBuffers();
    void SetBackBufferViewports();
    void CreateFrameObjects();
    void BeginMainList();
    // Lets go of the commands the next frame's list last held, when the frame that ran them has finished.
    void ResetNextListEarly();
    void EndAndSubmitMainList(bool presentFrame);
    void MoveToNextFrame();
    void TransitionBackBuffer(VkImageLayout newLayout);
    void BeginRendering(const RenderTargetBinding& binding, const RenderTargetClear* pClear);
    void EndRendering();
    void BindBackBuffer(bool clearColour);
    void BeginBackBufferPass();
    void BeginWaitingBackBuffer();
    bool AcquireImage();
    void Present();
    void UpdateFullscreenState(bool wanted);

    VkInstance m_instance = VK_NULL_HANDLE;
    bool m_debugUtils = false;
    PFN_vkSetDebugUtilsObjectNameEXT m_setObjectName = nullptr;
    VkPhysicalDevice m_physicalDevice = VK_NULL_HANDLE;
    bool m_hardwareDevice = false;
    bool m_hostMemoryIsLocal = false;  // the memory type mapped buffers get is device-local too
    bool m_swapChainExtension = false;
    bool m_pushDescriptors = false;
    bool m_conditionalRendering = false;
    VkDevice m_device = VK_NULL_HANDLE;
    uint32_t m_queueFamily = 0;
    VkQueue m_queue = VK_NULL_HANDLE;
    mutable std::mutex m_queueMutex;

    App::CPanel* m_panel = nullptr;
    SDL_Window* m_window = nullptr;
    VkSurfaceKHR m_surface = VK_NULL_HANDLE;
    CSdlWindowFramebuffer m_windowFramebuffer;
    int32_t m_frameToShow = -1;  // the back buffer rendered last and not yet shown in the window's framebuffer
    VkSwapchainKHR m_swapChain = VK_NULL_HANDLE;
    VkPresentModeKHR m_presentMode = VK_PRESENT_MODE_FIFO_KHR;
    VkFormat m_format = kBackBufferFormat;
    VkExtent2D m_extent{};
    bool m_offscreen = false;
    bool m_swapChainReady = false;
    bool m_swapChainStale = false;
    std::vector<BackBuffer> m_backBuffers;
    uint32_t m_lastRenderedImage = 0;
    bool m_anyFrameRendered = false;

    std::deque<RenderTargetBinding> m_renderTargets;
    CVkDescriptorHeap m_heaps[kHeapKindCount];
    VkCommandBuffer m_commandList = VK_NULL_HANDLE;
    bool m_renderingActive = false;
    bool m_backBufferBound = false;
    // The frame's clear of the back buffer is not recorded yet: while it is not, the back buffer's pass waits for its
    // first draw or clear (m_backBufferWaiting), and begins with the clear.
    bool m_backBufferClearPending = false;
    bool m_backBufferWaiting = false;
    float m_pendingClearColour[4] = {};  // the clear colour as it was when the clear was asked for
    uint64_t m_listGeneration = 0;

    uint32_t m_frameIndex = 0;
    uint64_t m_fenceValues[kFramesInFlight] = {};
    VkSemaphore m_frameFence = VK_NULL_HANDLE;
    CVkCommandMemory m_commandMemory[kFramesInFlight];  // the frame pools' commands; outlives them
    VkCommandPool m_commandPools[kFramesInFlight] = {};
    VkCommandBuffer m_commandLists[kFramesInFlight] = {};
    VkSemaphore m_imageAcquired[kFramesInFlight] = {};
    bool m_imageAcquiredPending[kFramesInFlight] = {};
    bool m_poolResetEarly[kFramesInFlight] = {};
    CVkWorker* m_worker = nullptr;
    CVkPassTimer m_passTimer;
    CVkRasterHandOff m_rasterHandOff;
    CVkSampleCounts m_sampleCounts;
    CVkBoundState m_boundState;
};

}  // namespace Graphics
