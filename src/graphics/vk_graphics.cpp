/*
 * Brings up a Vulkan 1.3 device and runs the frame loop on it: record one main list, submit it,
 * then present it or copy it out for the window. Calls go in the order CreateDevice,
 * CreateSwapChain, CreateResources, then RenderFrame, with Shutdown last. The slot in m_frameIndex
 * picks the command pool, the acquire semaphore and the value that m_frameFence reaches when that
 * slot's work is done. m_commandList is non-null only while a list is being recorded, and the
 * drawing methods test it. Back buffers come from a swap chain or, off-screen, from images made
 * here, and a pass on them may be held back until something draws.
 */
#include "graphics/vk_graphics.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/panel_sdl.h"
#include "platform/platform.h"
#include "platform/service_locator.h"
#include "core/debug_log.h"
#include "core/fatal_exit.h"
#include "core/linear_arena.h"
#include "graphics/pass_timing.h"
#include "graphics/vk_memory_barrier.h"
#include "graphics/vk_worker.h"

namespace Graphics {

namespace {

// Asked for one by one in CreateInstance and requested only when present, because vkCreateInstance
// fails outright on an extension name the loader does not know.
constexpr const char* kOptionalInstanceExtensions[] = {
    VK_KHR_SURFACE_EXTENSION_NAME, "VK_KHR_xlib_surface", "VK_KHR_xcb_surface",
    VK_EXT_DEBUG_UTILS_EXTENSION_NAME,
};

// The string_view makes this a comparison of whole names by content, so a name that is merely the
// beginning of a longer one does not match.
bool HasExtension(const std::vector<VkExtensionProperties>& extensions, std::string_view name)
{
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const VkExtensionProperties& e) { return name == e.extensionName; });
}

// The engine's viewports are y-down with the origin at the top left, and its shaders' clip space has y up; a
// Vulkan viewport of negative height gives exactly that mapping.
void SetVkViewport(VkCommandBuffer list, const Viewport& viewport)
{
    // With y 0 and height 1080 the device gets y 1080 and height -1080: clip y +1 lands on row 0
    // and clip y -1 on row 1080.
    const VkViewport vk{viewport.x, viewport.y + viewport.height, viewport.width, -viewport.height,
                        viewport.minDepth, viewport.maxDepth};
    vkCmdSetViewport(list, 0, 1, &vk);
}

}  // namespace

// Feeds the draw statistics (see DrawProcedural); it has no effect on what is drawn.
uint32_t TriangleCount(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount)
{
    switch (topology) {
    // Divides before multiplying, so leftover vertices are dropped in each instance: 8 vertices in
    // 3 instances give 2 * 3 = 6 triangles, not 24 / 3 = 8.
    case kTopologyTriangles: return vertexCount / 3 * instanceCount;
    // A strip of n vertices has n - 2 triangles, so 6 vertices in 2 instances give 8. The test
    // keeps the unsigned subtraction from wrapping when there are fewer than 3 vertices.
    case kTopologyTriangleStrip: return (vertexCount >= 3 ? vertexCount - 2 : 0) * instanceCount;
    // Points, lines and patches add nothing to the triangle count.
    default: return 0;
    }
}

// Turns the engine's topology number into Vulkan's. An unknown number falls back to a triangle
// list, although TriangleCount counts 0 for it.
VkPrimitiveTopology MapTopology(uint32_t topology)
{
    switch (topology) {
    case kTopologyPoints: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case kTopologyLines: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case kTopologyTriangles: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    case kTopologyTriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    // Four engine values share one Vulkan topology, so the mapping cannot be reversed from the
    // result.
    case 4:
    case 5:
    case 6:
    case 7: return VK_PRIMITIVE_TOPOLOGY_PATCH_LIST;  // the control-point count is the pipeline's
    default: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    }
}

// The object lives in arena memory and is registered with the service locator before the caller
// sees it, so it must not be deleted in the ordinary way.
CVkGraphics* CVkGraphics::Allocate()
{
    auto* pGraphics = CLinearArena::Get().New<CVkGraphics>();
    App::CServiceLocator::SetArenaGraphics(pGraphics);
    return pGraphics;
}

CVkGraphics::~CVkGraphics()
{
    // Covers a backend dropped without an explicit Shutdown. m_shutDown keeps the teardown from
    // running twice, and without an instance there is nothing on the Vulkan side to release.
    if (m_shutDown == 0 && m_instance != VK_NULL_HANDLE) {
        Shutdown();
    }
    // The worker was placed in the arena by this backend; it goes with it.
    if (m_worker != nullptr) {
        // Only the destructor is run, with no delete, as the storage belongs to the arena.
        // Shutdown above has already stopped the worker if a device existed.
        m_worker->~CVkWorker();
        m_worker = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Device

void CVkGraphics::CreateDevice()
{
    // The short-circuit matters: each step uses the handle the one before it produced, so the
    // first failure ends the chain and leaves m_device null, which later methods test.
    if (!CreateInstance() || !PickPhysicalDevice() || !CreateLogicalDevice()) {
        // The program goes on without drawing: frames are skipped, the window still answers.
        DebugLog(kLogError, kLogChannelGeneral, "No Vulkan 1.3 device could be created");
    }
    // A physical device may have been picked even when the logical device could not be made, so
    // this depends on the former alone.
    if (m_physicalDevice != VK_NULL_HANDLE) {
        constexpr VkMemoryPropertyFlags kMapped =
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        // All type bits are set because no particular resource is meant: the question is which
        // type a mapped buffer would get if every type were allowed.
        const uint32_t type = FindMemoryType(~0u, kMapped);
        VkPhysicalDeviceMemoryProperties memory;
        vkGetPhysicalDeviceMemoryProperties(m_physicalDevice, &memory);
        // FindMemoryType gives UINT32_MAX when nothing matches, and the range test then stops the
        // array access. Only the first matching type is looked at, so a later one that is also
        // device-local does not count.
        m_hostMemoryIsLocal = type < memory.memoryTypeCount &&
                              (memory.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT) != 0;
    }
}

bool CVkGraphics::CreateInstance()
{
    // The usual Vulkan pair of calls: the first, with a null array, yields the count, and the
    // second fills the vector of that size. The other enumerations below work the same way.
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
    // Every window-system surface the loader offers, so whatever video driver SDL picks can get a surface.
    std::vector<const char*> extensions;
    for (const char* name : kOptionalInstanceExtensions) {
        if (HasExtension(available, name)) {
            extensions.push_back(name);
        }
    }
    // Remembered separately because it decides below whether the naming function is looked up at
    // all.
    m_debugUtils = HasExtension(available, VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

    VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    application.pApplicationName = "Orrivane";
    application.pEngineName = "Orrivane";
    application.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &application;
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (vkCreateInstance(&info, nullptr, &m_instance) != VK_SUCCESS) {
        // Reset by hand, since the handle is not to be relied on after a failed call, and the
        // destructor and Shutdown take a non-null instance for a live one.
        m_instance = VK_NULL_HANDLE;
        return false;
    }
    if (m_debugUtils) {
        // An extension function has to be fetched through the instance. While the pointer is null,
        // SetDebugName does nothing.
        m_setObjectName = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
            vkGetInstanceProcAddr(m_instance, "vkSetDebugUtilsObjectNameEXT"));
    }
    return true;
}

// Takes the first non-CPU device that has Vulkan 1.3 and a graphics queue family. With a list of a
// CPU device followed by a GPU the GPU wins; with the CPU device alone, that one is used and
// m_hardwareDevice is false.
bool CVkGraphics::PickPhysicalDevice()
{
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(m_instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(m_instance, &count, devices.data());
    VkPhysicalDevice software = VK_NULL_HANDLE;
    uint32_t softwareFamily = 0;
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        // Dynamic rendering and the second-generation barriers and submits are called by their
        // core 1.3 names throughout, so an older device cannot be used.
        if (properties.apiVersion < VK_API_VERSION_1_3) {
            continue;
        }
        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(device, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(device, &familyCount, families.data());
        int family = -1;
        // Ends at the first family with graphics. Whether that family can also present is not
        // asked here, as there is no surface yet; CreateSurface checks it.
        for (uint32_t i = 0; i < familyCount && family < 0; ++i) {
            if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0) {
                family = static_cast<int>(i);
            }
        }
        if (family < 0) {
            continue;
        }
        // A hardware device is preferred; the first software one is kept in case there is none.
        if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU) {
            if (software == VK_NULL_HANDLE) {
                software = device;
                softwareFamily = static_cast<uint32_t>(family);
            }
            continue;
        }
        m_physicalDevice = device;
        m_queueFamily = static_cast<uint32_t>(family);
        m_hardwareDevice = true;
        return true;
    }
    // Reached only when no hardware device qualified. If there was no software device either, the
    // handle is null and the result is false.
    m_physicalDevice = software;
    m_queueFamily = softwareFamily;
    m_hardwareDevice = false;
    return m_physicalDevice != VK_NULL_HANDLE;
}

// Chooses the extensions, reads the features into a linked chain of structures, then hands that
// same chain to vkCreateDevice, so what the query reported is what gets enabled.
bool CVkGraphics::CreateLogicalDevice()
{
    uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(m_physicalDevice, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateDeviceExtensionProperties(m_physicalDevice, nullptr, &count, available.data());
    std::vector<const char*> extensions;
    // Not required: without it CreateSurface refuses and the program draws into off-screen images.
    m_swapChainExtension = HasExtension(available, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    if (m_swapChainExtension) {
        extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    }
    m_pushDescriptors = HasExtension(available, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME);
    if (m_pushDescriptors) {
        extensions.push_back(VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME);
    }

    // Every feature the device has is switched on (GPU objects choose what they use), except robust buffer
    // access, which only costs time in a program whose buffers are sized by their makers.
    VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceVulkan12Features features12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    VkPhysicalDeviceVulkan11Features features11{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES};
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    // The chain runs features, 1.1, 1.2, 1.3 and perhaps conditional rendering. One query fills
    // them all, and info.pNext below starts at the same head.
    features.pNext = &features11;
    features11.pNext = &features12;
    features12.pNext = &features13;
    VkPhysicalDeviceConditionalRenderingFeaturesEXT conditional{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_CONDITIONAL_RENDERING_FEATURES_EXT};
    const bool conditionalExtension = HasExtension(available, VK_EXT_CONDITIONAL_RENDERING_EXTENSION_NAME);
    if (conditionalExtension) {
        // Linked in only when the device offers the extension, as a structure of an unsupported
        // extension does not belong in the query.
        features13.pNext = &conditional;
    }
    vkGetPhysicalDeviceFeatures2(m_physicalDevice, &features);
    // The extension being listed is not enough; the feature bit has to be reported too.
    m_conditionalRendering = conditionalExtension && conditional.conditionalRendering == VK_TRUE;
    if (m_conditionalRendering) {
        extensions.push_back(VK_EXT_CONDITIONAL_RENDERING_EXTENSION_NAME);
    } else {
        // Unlinked again, because the chain is about to be used for device creation and the
        // extension is not in the enabled list.
        features13.pNext = nullptr;
    }
    // The three features this backend cannot do without: BeginRendering uses dynamic rendering,
    // Submit and the barriers use synchronization2, and the frame fence is a timeline semaphore.
    if (features13.dynamicRendering == VK_FALSE || features13.synchronization2 == VK_FALSE ||
        features12.timelineSemaphore == VK_FALSE) {
        return false;
    }
    // Has to stand between the query, which would overwrite it, and vkCreateDevice, which reads
    // it.
    features.features.robustBufferAccess = VK_FALSE;
    features13.robustImageAccess = VK_FALSE;

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = m_queueFamily;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = &features;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (vkCreateDevice(m_physicalDevice, &info, nullptr, &m_device) != VK_SUCCESS) {
        m_device = VK_NULL_HANDLE;
        return false;
    }
    // The only queue. Graphics, copies and presents all go through it, which is why its users
    // share m_queueMutex.
    vkGetDeviceQueue(m_device, m_queueFamily, 0, &m_queue);
    QueryRaytracingSupport();
    SetDebugName(VK_OBJECT_TYPE_DEVICE, reinterpret_cast<uint64_t>(m_device), "DX12 Device");
    SetDebugName(VK_OBJECT_TYPE_QUEUE, reinterpret_cast<uint64_t>(m_queue), "DX12 Command Queue");
    return true;
}

// Only notes that the device lists the extension; CreateLogicalDevice does not add it to the
// enabled ones.
void CVkGraphics::QueryRaytracingSupport()
{
    if (m_physicalDevice == VK_NULL_HANDLE) {
        return;
    }
    uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(m_physicalDevice, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateDeviceExtensionProperties(m_physicalDevice, nullptr, &count, available.data());
    if (HasExtension(available, "VK_KHR_ray_tracing_pipeline")) {
        m_raytracing = 1;
    }
}

void CVkGraphics::SetDebugName(VkObjectType type, uint64_t handle, const char* name) const
{
    // Makes the call harmless without debug utils, before the device exists or for an object that
    // failed to be created, so callers name things without testing first.
    if (m_setObjectName == nullptr || m_device == VK_NULL_HANDLE || handle == 0) {
        return;
    }
    VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
    info.objectType = type;
    info.objectHandle = handle;
    info.pObjectName = name;
    m_setObjectName(m_device, &info);
}

// Returns the lowest type index that is allowed by typeBits and has at least the wanted
// properties, or UINT32_MAX, which a caller must check before allocating with it.
uint32_t CVkGraphics::FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags properties) const
{
    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(m_physicalDevice, &memory);
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        // Bit i of typeBits stands for memory type i. With typeBits 0b110, where type 1 is
        // device-local only and type 2 is host-visible and coherent, a request for mapped memory
        // passes over 1 and returns 2. Extra properties do not rule a type out.
        if ((typeBits & (1u << i)) != 0 && (memory.memoryTypes[i].propertyFlags & properties) == properties) {
            return i;
        }
    }
    return UINT32_MAX;
}

// ---------------------------------------------------------------------------------------------------------------
// Queue and fences

VkResult CVkGraphics::Submit(const VkSubmitInfo2& submit, VkFence fence)
{
    // Vulkan leaves it to the program to keep two threads off one queue. Submits, presents and
    // queue waits in this class all hold this mutex, so any new use of m_queue must take it as
    // well.
    std::scoped_lock lock(m_queueMutex);
    return vkQueueSubmit2(m_queue, 1, &submit, fence);
}

// Submits no commands, only a signal. As it goes in behind the earlier submissions and covers all
// stages, the semaphore reaches the value once the work before it has finished.
VkResult CVkGraphics::SignalTimeline(VkSemaphore semaphore, uint64_t value)
{
    VkSemaphoreSubmitInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    signal.semaphore = semaphore;
    signal.value = value;
    signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    submit.signalSemaphoreInfoCount = 1;
    submit.pSignalSemaphoreInfos = &signal;
    return Submit(submit);
}

// Submits one finished list, and signals the timeline when the list is done if a timeline is
// given.
VkResult CVkGraphics::SubmitList(VkCommandBuffer list, VkSemaphore timeline, uint64_t value)
{
    VkCommandBufferSubmitInfo command{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
    command.commandBuffer = list;
    VkSemaphoreSubmitInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    signal.semaphore = timeline;
    signal.value = value;
    signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    submit.commandBufferInfoCount = 1;
    submit.pCommandBufferInfos = &command;
    // With a null timeline the count is 0, so the signal structure with its null semaphore is not
    // read.
    submit.signalSemaphoreInfoCount = timeline != VK_NULL_HANDLE ? 1 : 0;
    submit.pSignalSemaphoreInfos = &signal;
    return Submit(submit);
}

// Blocks without a time limit. The value must already be on its way to being signalled by a
// submission, or the thread stays here.
void CVkGraphics::WaitTimeline(VkSemaphore semaphore, uint64_t value) const
{
    VkSemaphoreWaitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    wait.semaphoreCount = 1;
    wait.pSemaphores = &semaphore;
    wait.pValues = &value;
    vkWaitSemaphores(m_device, &wait, UINT64_MAX);
}

uint64_t CVkGraphics::TimelineValue(VkSemaphore semaphore) const
{
    uint64_t value = 0;
    vkGetSemaphoreCounterValue(m_device, semaphore, &value);
    return value;
}

// The caller owns the semaphore and destroys it. Later signals must use values above initialValue,
// since a timeline only moves forward.
VkSemaphore CVkGraphics::CreateTimeline(uint64_t initialValue) const
{
    VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    type.initialValue = initialValue;
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    info.pNext = &type;
    VkSemaphore semaphore = VK_NULL_HANDLE;
    vkCreateSemaphore(m_device, &info, nullptr, &semaphore);
    return semaphore;
}

// Makes a pool holding a single primary list. The list goes away with its pool, and the pool must
// later be destroyed with the same pAllocator. After a failure the pool is null and nothing is
// left allocated.
bool CVkGraphics::CreateCommandList(VkCommandPool& pool, VkCommandBuffer& list,
                                    const VkAllocationCallbacks* pAllocator) const
{
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // No flag for resetting single lists is set, so a list is recorded anew only after its whole
    // pool has been reset, as BeginMainList does.
    poolInfo.queueFamilyIndex = m_queueFamily;
    if (vkCreateCommandPool(m_device, &poolInfo, pAllocator, &pool) != VK_SUCCESS) {
        pool = VK_NULL_HANDLE;
        return false;
    }
    VkCommandBufferAllocateInfo allocate{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocate.commandPool = pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    if (vkAllocateCommandBuffers(m_device, &allocate, &list) != VK_SUCCESS) {
        vkDestroyCommandPool(m_device, pool, pAllocator);
        pool = VK_NULL_HANDLE;
        list = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

// Drains the queue up to this point. The slot's value is the next one to be signalled, so it is
// signalled from here and waited for. With value 5 the queue signals 5, the wait returns and the
// slot moves on to 6.
void CVkGraphics::WaitForGpu()
{
    // Before CreateResources has made the fence there are no frames to wait for.
    if (m_frameFence == VK_NULL_HANDLE) {
        return;
    }
    const uint64_t value = m_fenceValues[m_frameIndex];
    if (TimelineValue(m_frameFence) < value) {
        SignalTimeline(m_frameFence, value);
        WaitTimeline(m_frameFence, value);
        // The value has been used up by the signal above. The next submission of this slot must
        // signal a higher one, as a timeline may not repeat a value.
        m_fenceValues[m_frameIndex] = value + 1;
    }
}

// Steps to the next slot once that slot's old work is finished. With two slots: slot 0 signals 2,
// so slot 1 gets 3; when slot 1 has submitted, slot 0 is waited for until 2 and then gets 4.
void CVkGraphics::MoveToNextFrame()
{
    const uint64_t signalled = m_fenceValues[m_frameIndex];
    m_frameIndex = (m_frameIndex + 1) % kFramesInFlight;
    // Wait only for the work of the frame that last used this slot: two frames stay in flight.
    if (TimelineValue(m_frameFence) < m_fenceValues[m_frameIndex]) {
        WaitTimeline(m_frameFence, m_fenceValues[m_frameIndex]);
    }
    // One above the value just submitted, whichever slot that was, so the values rise across the
    // slots in the order of submission.
    m_fenceValues[m_frameIndex] = signalled + 1;
}

// ---------------------------------------------------------------------------------------------------------------
// Swap chain and back buffers

bool CVkGraphics::CreateSurface(SDL_Window* pWindow)
{
    // SDL can make a surface only for a window created with its Vulkan flag. Each false from this
    // method sends CreateSwapChain on to off-screen images.
    if (pWindow == nullptr || !m_swapChainExtension || (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_VULKAN) == 0) {
        return false;
    }
    if (SDL_Vulkan_CreateSurface(pWindow, m_instance, &m_surface) == SDL_FALSE) {
        m_surface = VK_NULL_HANDLE;
        return false;
    }
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(m_physicalDevice, m_queueFamily, m_surface, &supported);
    // The queue family was picked for graphics alone, so it may be unable to present here. The
    // surface is then given back at once and m_surface stays null.
    if (supported == VK_FALSE) {
        vkDestroySurfaceKHR(m_instance, m_surface, nullptr);
        m_surface = VK_NULL_HANDLE;
        return false;
    }
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(m_physicalDevice, m_surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(m_physicalDevice, m_surface, &count, modes.data());
    // Immediate mode shows an image without waiting for the display. BuildSwapChain uses it when
    // vertical sync is off, and UpdateFullscreenState does nothing where it exists.
    m_tearingSupported = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end() ? 1 : 0;
    return true;
}

// Tries three ways in turn: the window's framebuffer for a software device, a real swap chain,
// then plain off-screen images. Does nothing without a device, so m_swapChainReady stays false and
// RenderFrame skips its frames.
void CVkGraphics::CreateSwapChain(App::CPanel* pPanel)
{
    m_panel = pPanel;
    if (m_device == VK_NULL_HANDLE) {
        return;
    }
    // A null panel, or one that is not SDL's, gives a null window, for which CreateSurface returns
    // false.
    auto* pSdlPanel = dynamic_cast<App::CPanelSdl*>(pPanel);
    m_window = pSdlPanel != nullptr ? pSdlPanel->GetWindow() : nullptr;
    uint32_t width = App::CPanel::kDefaultWidth;
    uint32_t height = App::CPanel::kDefaultHeight;
    // A panel that has no size yet falls back to the default one, so the images do not start out
    // empty.
    if (pPanel != nullptr && pPanel->m_clientRect.width > 0 && pPanel->m_clientRect.height > 0) {
        width = static_cast<uint32_t>(pPanel->m_clientRect.width);
        height = static_cast<uint32_t>(pPanel->m_clientRect.height);
    }
    // A software device shows its frames through the window's framebuffer (see CSdlWindowFramebuffer); a hardware
    // device, or a window without a framebuffer, through a swap chain.
    if (!m_hardwareDevice && m_windowFramebuffer.Open(m_window)) {
        // The framebuffer has to be open by now: BuildOffscreen asks it for its byte order and
        // makes a mapped copy buffer for each image only while it is open.
        CreateOffscreenSwapChain(width, height);
        if (m_swapChainReady) {
            DebugLog(kLogInfo, kLogChannelGeneral, "Window framebuffer %ux%u", m_extent.width, m_extent.height);
            return;
        }
        // Closed before the other ways are tried, or a later BuildOffscreen would still match its
        // format and make its copy buffers.
        m_windowFramebuffer.Close();
    }
    if (CreateSurface(m_window) && BuildSwapChain(width, height)) {
        SetBackBufferViewports();
        DebugLog(kLogInfo, kLogChannelGeneral, "Swap chain %ux%u", m_extent.width, m_extent.height);
        return;
    }
    // No display to present to: draw into images of the window's size, so everything runs headless.
    CreateOffscreenSwapChain(width, height);
    DebugLog(kLogInfo, kLogChannelGeneral, "Off-screen back buffers %ux%u", m_extent.width, m_extent.height);
}

void CVkGraphics::CreateOffscreenSwapChain(uint32_t width, uint32_t height)
{
    if (m_device == VK_NULL_HANDLE) {
        return;
    }
    if (BuildOffscreen(width, height)) {
        SetBackBufferViewports();
    }
}

// Makes the new swap chain before giving up the old images, so a return of false leaves
// m_backBuffers as they were. Used both for the first build and for rebuilds after a resize or a
// stale result.
bool CVkGraphics::BuildSwapChain(uint32_t width, uint32_t height)
{
    VkSurfaceCapabilitiesKHR caps;
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(m_physicalDevice, m_surface, &caps) != VK_SUCCESS) {
        return false;
    }
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(m_physicalDevice, m_surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(m_physicalDevice, m_surface, &count, formats.data());
    if (formats.empty()) {
        return false;
    }
    VkSurfaceFormatKHR chosen = formats[0];
    // Goes by the order of this list and not by the surface's: the engine's own format first, then
    // BGRA, and only if neither is offered the surface's first entry.
    for (VkFormat wanted : {kBackBufferFormat, VK_FORMAT_B8G8R8A8_UNORM}) {
        const auto found = std::find_if(formats.begin(), formats.end(),
                                        [&](const VkSurfaceFormatKHR& f) { return f.format == wanted; });
        if (found != formats.end()) {
            chosen = *found;
            break;
        }
    }
    VkExtent2D extent{std::max(width, 1u), std::max(height, 1u)};
    // A width of UINT32_MAX means the surface takes its size from the swap chain. Any other value
    // is the window's real size and overrides the one asked for.
    if (caps.currentExtent.width != UINT32_MAX) {
        extent = caps.currentExtent;
    }
    // Keeps the size in the surface's range, so a request of 5000 under a maximum of 4096 becomes
    // 4096. The inner max keeps the upper bound at 1 or more.
    extent.width = std::clamp(extent.width, caps.minImageExtent.width, std::max(caps.maxImageExtent.width, 1u));
    extent.height = std::clamp(extent.height, caps.minImageExtent.height, std::max(caps.maxImageExtent.height, 1u));
    if (extent.width == 0 || extent.height == 0) {
        return false;  // minimised: keep what there is
    }
    // At least one image for each frame in flight. A maxImageCount of 0 means no upper limit, so
    // it must not be used as a bound.
    uint32_t imageCount = std::max(caps.minImageCount, kFramesInFlight);
    if (caps.maxImageCount > 0) {
        imageCount = std::min(imageCount, caps.maxImageCount);
    }
    // Vertical sync waits for the display; without it the frame is shown at once when the surface allows.
    m_presentMode = VK_PRESENT_MODE_FIFO_KHR;
    // The chosen mode is kept in m_presentMode; RenderFrame compares it with the current setting
    // and has the swap chain rebuilt when they differ.
    if (m_syncInterval == 0 && m_tearingSupported != 0) {
        m_presentMode = VK_PRESENT_MODE_IMMEDIATE_KHR;
    }
    VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    if ((caps.supportedCompositeAlpha & alpha) == 0) {
        // Keeps only the lowest set bit, as exactly one mode has to be named: a supported mask of
        // 0b1010 gives 0b0010.
        alpha = static_cast<VkCompositeAlphaFlagBitsKHR>(caps.supportedCompositeAlpha & -caps.supportedCompositeAlpha);
    }

    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = m_surface;
    info.minImageCount = imageCount;
    info.imageFormat = chosen.format;
    info.imageColorSpace = chosen.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    // Colour output can be relied on, while the transfer uses are added only as far as the surface
    // supports them.
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                      (caps.supportedUsageFlags & (VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT));
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = alpha;
    info.presentMode = m_presentMode;
    info.clipped = VK_TRUE;
    // Lets the driver reuse resources of the chain being replaced; it is null on the first build.
    // The old chain still has to be destroyed, which is done below.
    info.oldSwapchain = m_swapChain;
    VkSwapchainKHR swapChain = VK_NULL_HANDLE;
    if (vkCreateSwapchainKHR(m_device, &info, nullptr, &swapChain) != VK_SUCCESS) {
        return false;
    }
    {
        // The old images' semaphores may still be waited on by a present: let the queue drain first.
        std::scoped_lock lock(m_queueMutex);
        vkQueueWaitIdle(m_queue);
    }
    // Comes before m_offscreen changes, since the release reads that flag to tell whose images
    // these are, and before the old chain is destroyed, as the views refer to its images.
    ReleaseBackBuffers();
    if (m_swapChain != VK_NULL_HANDLE) {
        vkDestroySwapchainKHR(m_device, m_swapChain, nullptr);
    }
    m_swapChain = swapChain;
    m_format = chosen.format;
    m_extent = extent;
    m_offscreen = false;

    // Asked again because the driver may create more images than the minimum requested.
    vkGetSwapchainImagesKHR(m_device, m_swapChain, &count, nullptr);
    std::vector<VkImage> images(count);
    vkGetSwapchainImagesKHR(m_device, m_swapChain, &count, images.data());
    m_backBuffers.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        BackBuffer& buffer = m_backBuffers[i];
        buffer.image = images[i];
        buffer.layout = VK_IMAGE_LAYOUT_UNDEFINED;
        VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view.image = buffer.image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = m_format;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCreateImageView(m_device, &view, nullptr, &buffer.view);
        VkSemaphoreCreateInfo semaphore{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        // One for each image and not for each frame slot: a present may hold on to it until that
        // same image is acquired again, which does not follow the slots.
        vkCreateSemaphore(m_device, &semaphore, nullptr, &buffer.presentReady);
    }
    m_swapChainReady = true;
    m_swapChainStale = false;
    return true;
}

// Makes the images the program draws into when there is no swap chain. The old ones are destroyed
// first, so the GPU must be done with them; Resize waits before it calls this.
bool CVkGraphics::BuildOffscreen(uint32_t width, uint32_t height)
{
    ReleaseBackBuffers();
    m_extent = VkExtent2D{std::max(width, 1u), std::max(height, 1u)};
    // Takes the window's byte order when there is one to match, so that the frames can be shown as
    // they are. ReadBackBuffer has to undo this for BGRA.
    const bool bgra = m_windowFramebuffer.IsOpen() &&
                      m_windowFramebuffer.PreferredOrder() == CSdlWindowFramebuffer::ByteOrder::kBgra;
    m_format = bgra ? VK_FORMAT_B8G8R8A8_UNORM : kBackBufferFormat;
    // Set before any image is made: on a failure below, ReleaseBackBuffers needs it to destroy an
    // image that never got its memory.
    m_offscreen = true;
    // As many images as frames in flight, so AcquireImage can simply use the slot's number as the
    // image index.
    m_backBuffers.resize(kFramesInFlight);
    for (BackBuffer& buffer : m_backBuffers) {
        VkImageCreateInfo image{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
        image.imageType = VK_IMAGE_TYPE_2D;
        image.format = m_format;
        image.extent = {m_extent.width, m_extent.height, 1};
        image.mipLevels = 1;
        image.arrayLayers = 1;
        image.samples = VK_SAMPLE_COUNT_1_BIT;
        image.tiling = VK_IMAGE_TILING_OPTIMAL;
        // The transfer source bit is what CopyFrameForWindow and ReadBackBuffer depend on.
        image.usage =
            VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
        image.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        if (vkCreateImage(m_device, &image, nullptr, &buffer.image) != VK_SUCCESS) {
            ReleaseBackBuffers();
            return false;
        }
        VkMemoryRequirements requirements;
        vkGetImageMemoryRequirements(m_device, buffer.image, &requirements);
        VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        allocate.allocationSize = requirements.size;
        allocate.memoryTypeIndex = FindMemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        if (allocate.memoryTypeIndex == UINT32_MAX ||
            vkAllocateMemory(m_device, &allocate, nullptr, &buffer.memory) != VK_SUCCESS ||
            vkBindImageMemory(m_device, buffer.image, buffer.memory, 0) != VK_SUCCESS) {
            ReleaseBackBuffers();
            return false;
        }
        VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view.image = buffer.image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = m_format;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCreateImageView(m_device, &view, nullptr, &buffer.view);
        buffer.layout = VK_IMAGE_LAYOUT_UNDEFINED;
        // Each image has its own copy buffer, so one frame can be shown from it while the next is
        // being written to another.
        if (m_windowFramebuffer.IsOpen() && !CreateShownCopy(buffer)) {
            ReleaseBackBuffers();
            return false;
        }
    }
    m_swapChainReady = true;
    // The new images hold no frame yet; ReadBackBuffer refuses until RenderFrame has drawn one.
    m_anyFrameRendered = false;
    return true;
}

bool CVkGraphics::CreateShownCopy(BackBuffer& buffer)
{
    void* mapped = nullptr;
    // A mapped buffer needs no recorded copy, so the list and the upload buffer are null. The size
    // is 4 bytes a pixel, worked out in 64 bits: 1280 x 720 gives 3,686,400.
    if (!CreateGpuBuffer(*this, VK_NULL_HANDLE, buffer.shown, nullptr, nullptr,
                         VkDeviceSize{m_extent.width} * m_extent.height * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, &mapped)) {
        return false;
    }
    buffer.shownPixels = static_cast<const uint8_t*>(mapped);
    return true;
}

// Records a copy of the finished image into its mapped buffer. The image must already be in the
// transfer source layout with no pass open, which RenderFrame sees to. False means there is no
// window framebuffer, and so nothing to show later.
bool CVkGraphics::CopyFrameForWindow()
{
    if (!m_windowFramebuffer.IsOpen() || m_imageIndex >= m_backBuffers.size()) {
        return false;
    }
    const BackBuffer& buffer = m_backBuffers[m_imageIndex];
    // Row length and height stay 0, which means tightly packed rows; ShowFrame passes the matching
    // pitch of width * 4.
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {m_extent.width, m_extent.height, 1};
    vkCmdCopyImageToBuffer(m_commandList, buffer.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer.shown.buffer, 1,
                           &region);
    // Makes the copied bytes visible to the CPU. The frame fence tells when the copy is over, but
    // it does not replace this barrier for reads through the mapping.
    RecordMemoryBarrier(m_commandList, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                        VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
    return true;
}

// Hands the pixels of an image copied earlier to the window. The copy must have finished on the
// GPU, so RenderFrame calls this only after MoveToNextFrame has waited.
void CVkGraphics::ShowFrame(int32_t image)
{
    // An index of -1 stands for no frame and is ruled out before the cast to unsigned.
    if (!m_windowFramebuffer.IsOpen() || image < 0 || static_cast<uint32_t>(image) >= m_backBuffers.size()) {
        return;
    }
    const auto order = m_format == VK_FORMAT_B8G8R8A8_UNORM ? CSdlWindowFramebuffer::ByteOrder::kBgra
                                                            : CSdlWindowFramebuffer::ByteOrder::kRgba;
    m_windowFramebuffer.Show(m_backBuffers[static_cast<uint32_t>(image)].shownPixels, m_extent.width, m_extent.height,
                             m_extent.width * 4, order);
}

// Destroys all that hangs on the back buffers and works on half-built ones too, as each handle is
// tested. The caller makes sure the GPU no longer uses them.
void CVkGraphics::ReleaseBackBuffers()
{
    for (BackBuffer& buffer : m_backBuffers) {
        if (buffer.view != VK_NULL_HANDLE) {
            vkDestroyImageView(m_device, buffer.view, nullptr);
        }
        if (buffer.presentReady != VK_NULL_HANDLE) {
            vkDestroySemaphore(m_device, buffer.presentReady, nullptr);
        }
        buffer.shown.Destroy(m_device);
        // An image with memory of its own was made by BuildOffscreen. Images of a swap chain have
        // none and are left alone here, since they go with the chain.
        if (buffer.memory != VK_NULL_HANDLE) {
            vkDestroyImage(m_device, buffer.image, nullptr);
            vkFreeMemory(m_device, buffer.memory, nullptr);
        } else if (m_offscreen && buffer.image != VK_NULL_HANDLE) {
            // An off-screen image whose allocation failed: it has no memory, but still has to be
            // destroyed.
            vkDestroyImage(m_device, buffer.image, nullptr);
        }
    }
    m_backBuffers.clear();
    // The index pointed into the list just emptied, so a frame waiting to be shown is dropped.
    m_frameToShow = -1;
    m_swapChainReady = false;
}

// Must follow each successful build, as the full viewport, the scissor and the aspect ratio all
// derive from m_extent. The builders keep both sides at 1 or more, so the division holds: 1920 x
// 1080 gives about 1.78.
void CVkGraphics::SetBackBufferViewports()
{
    const auto width = static_cast<float>(m_extent.width);
    const auto height = static_cast<float>(m_extent.height);
    m_fullViewport = Viewport{0.0f, 0.0f, width, height, 0.0f, 1.0f};
    m_activeViewport = m_fullViewport;
    m_scissor = VkRect2D{{0, 0}, m_extent};
    m_aspectRatio = width / height;
}

// ---------------------------------------------------------------------------------------------------------------
// Resources and frames

void CVkGraphics::CreateFrameObjects()
{
    // Each object is made only if it does not exist, so a second call fills gaps and does not leak
    // or replace anything.
    for (uint32_t i = 0; i < kFramesInFlight; ++i) {
        if (m_commandPools[i] == VK_NULL_HANDLE &&
            CreateCommandList(m_commandPools[i], m_commandLists[i], m_commandMemory[i].Callbacks())) {
            SetDebugName(VK_OBJECT_TYPE_COMMAND_POOL, reinterpret_cast<uint64_t>(m_commandPools[i]),
                         "DX12 Command Allocator");
            SetDebugName(VK_OBJECT_TYPE_COMMAND_BUFFER, reinterpret_cast<uint64_t>(m_commandLists[i]),
                         "DX12 Command List");
        }
        // Belongs to the slot, because it must be named before vkAcquireNextImageKHR says which
        // image it will be.
        if (m_imageAcquired[i] == VK_NULL_HANDLE) {
            VkSemaphoreCreateInfo semaphore{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
            vkCreateSemaphore(m_device, &semaphore, nullptr, &m_imageAcquired[i]);
        }
    }
    if (!m_hardwareDevice && !m_rasterHandOff.Enabled()) {
        m_rasterHandOff.Create(m_physicalDevice, m_device, m_queueFamily, kFramesInFlight);
    }
    if (!m_sampleCounts.Enabled()) {
        m_sampleCounts.Create(m_device, kFramesInFlight);
    }
    if (!m_passTimer.Enabled()) {
        m_passTimer.Create(m_physicalDevice, m_device, m_queueFamily, kFramesInFlight, PassLogPath());
    }
}

// Opens the current slot's list and clears all that was remembered about the last one. The slot's
// earlier work must have finished, which MoveToNextFrame or WaitForGpu ensures. Without a pool,
// m_commandList stays as it was.
void CVkGraphics::BeginMainList()
{
    VkCommandPool pool = m_commandPools[m_frameIndex];
    if (pool == VK_NULL_HANDLE) {
        return;
    }
    // ResetNextListEarly may have done this already. The flag holds for one recording only and is
    // cleared below.
    if (!m_poolResetEarly[m_frameIndex]) {
        vkResetCommandPool(m_device, pool, 0);
    }
    m_poolResetEarly[m_frameIndex] = false;
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(m_commandLists[m_frameIndex], &begin);
    m_commandList = m_commandLists[m_frameIndex];
    // A new list inherits no bindings from the one before, so what was cached as bound has to be
    // forgotten or needed binds would be skipped.
    m_boundState.Reset();
    m_rasterHandOff.BeginList(m_commandList, m_frameIndex);
    ++m_listGeneration;
    m_sampleCounts.BeginList(m_commandList, m_frameIndex, m_listGeneration);
    m_renderingActive = false;
    m_backBufferBound = false;
    m_backBufferClearPending = false;
    m_backBufferWaiting = false;
}

// Resets the next slot's pool ahead of time, if its work is already done; otherwise it leaves the
// reset to BeginMainList.
void CVkGraphics::ResetNextListEarly()
{
    const uint32_t next = (m_frameIndex + 1) % kFramesInFlight;
    // The next slot still holds the value its last submission signals, so a timeline below that
    // value means its list may be running and must not be reset.
    if (m_frameFence == VK_NULL_HANDLE || m_commandPools[next] == VK_NULL_HANDLE || m_poolResetEarly[next] ||
        TimelineValue(m_frameFence) < m_fenceValues[next]) {
        return;
    }
    vkResetCommandPool(m_device, m_commandPools[next], 0);
    m_poolResetEarly[next] = true;
}

// Closes the list and submits it with the slot's fence value. When presenting from a swap chain,
// the submission also waits for the acquired image and signals that image's presentReady for
// Present.
void CVkGraphics::EndAndSubmitMainList(bool presentFrame)
{
    if (m_commandList == VK_NULL_HANDLE) {
        return;
    }
    // A list cannot be ended while a rendering pass is open in it.
    EndRendering();
    vkEndCommandBuffer(m_commandList);

    VkCommandBufferSubmitInfo command{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
    command.commandBuffer = m_commandList;
    VkSemaphoreSubmitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    VkSemaphoreSubmitInfo signals[2] = {{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO},
                                        {VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO}};
    uint32_t signalCount = 0;
    VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    submit.commandBufferInfoCount = 1;
    submit.pCommandBufferInfos = &command;
    if (m_frameFence != VK_NULL_HANDLE) {
        signals[signalCount].semaphore = m_frameFence;
        signals[signalCount].value = m_fenceValues[m_frameIndex];
        signals[signalCount].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        ++signalCount;
    }
    // The acquire semaphore is binary: it may be waited on once for each acquire. The flag keeps a
    // submission without a fresh acquire from waiting for a signal that will not come.
    if (presentFrame && !m_offscreen && m_imageAcquiredPending[m_frameIndex]) {
        wait.semaphore = m_imageAcquired[m_frameIndex];
        wait.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        submit.waitSemaphoreInfoCount = 1;
        submit.pWaitSemaphoreInfos = &wait;
        m_imageAcquiredPending[m_frameIndex] = false;
        signals[signalCount].semaphore = m_backBuffers[m_imageIndex].presentReady;
        signals[signalCount].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        ++signalCount;
    }
    submit.signalSemaphoreInfoCount = signalCount;
    submit.pSignalSemaphoreInfos = signals;
    Submit(submit);
    // Marks that nothing is being recorded, so drawing calls made between frames return early.
    m_commandList = VK_NULL_HANDLE;
}

// Opens the first list, lets the callback record its uploads and reserve descriptors, then submits
// the list and waits, so on return those uploads have run on the GPU.
void CVkGraphics::CreateResources(const Callback& callback)
{
    if (m_device == VK_NULL_HANDLE) {
        return;
    }
    if (m_worker == nullptr) {
        m_worker = CLinearArena::Get().New<CVkWorker>(this);
        m_worker->Start();
    }
    CreateFrameObjects();
    BeginMainList();
    if (m_commandList != VK_NULL_HANDLE) {
        vkCmdSetStencilReference(m_commandList, VK_STENCIL_FACE_FRONT_AND_BACK, 1);
    }
    if (callback) {
        callback();
    }
    // Each heap is made once, with exactly what the resource pass reserved; a kind with nothing reserved has none.
    for (uint32_t kind = 0; kind < kHeapKindCount; ++kind) {
        CVkDescriptorHeap& heap = m_heaps[kind];
        if (heap.m_reservedCount != 0) {
            heap.Create(heap.m_reservedCount, kind == kHeapShaderResourceViews);
        }
    }
    if (m_frameFence == VK_NULL_HANDLE) {
        m_frameFence = CreateTimeline(0);
        SetDebugName(VK_OBJECT_TYPE_SEMAPHORE, reinterpret_cast<uint64_t>(m_frameFence), "DX12 Fence");
    }
    // The fresh fence stands at 0, so 1 is the first value WaitForGpu finds not yet reached; with
    // 0 it would return without waiting for the list.
    m_fenceValues[m_frameIndex] = 1;
    if (m_commandList != VK_NULL_HANDLE) {
        vkEndCommandBuffer(m_commandList);
        // Submitted without a signal, because WaitForGpu puts one on the queue right behind it.
        SubmitList(m_commandList, VK_NULL_HANDLE, 0);
        m_commandList = VK_NULL_HANDLE;
    }
    WaitForGpu();
}

// Picks the image for this frame in m_imageIndex. On false there is no image, and RenderFrame
// drops the frame.
bool CVkGraphics::AcquireImage()
{
    if (m_offscreen) {
        m_imageIndex = m_frameIndex % static_cast<uint32_t>(m_backBuffers.size());
        return true;
    }
    // The second round is for a chain found out of date: it is marked stale, rebuilt at the top of
    // the loop and tried once more, so a surface that keeps changing cannot hold the program here.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_swapChainStale) {
            WaitForGpu();
            // The current extent is only a suggestion; when the surface reports a size of its own,
            // BuildSwapChain takes that.
            if (!BuildSwapChain(m_extent.width, m_extent.height)) {
                return false;
            }
            SetBackBufferViewports();
        }
        const VkResult result = vkAcquireNextImageKHR(m_device, m_swapChain, UINT64_MAX,
                                                      m_imageAcquired[m_frameIndex], VK_NULL_HANDLE, &m_imageIndex);
        // A suboptimal result still delivers an image and signals the semaphore, so the frame is
        // drawn and the rebuild is left to the next one.
        if (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR) {
            m_imageAcquiredPending[m_frameIndex] = true;
            if (result == VK_SUBOPTIMAL_KHR) {
                m_swapChainStale = true;
            }
            // The old contents are not needed, and starting from undefined allows the first
            // transition whatever layout the image is really in.
            m_backBuffers[m_imageIndex].layout = VK_IMAGE_LAYOUT_UNDEFINED;
            return true;
        }
        if (result != VK_ERROR_OUT_OF_DATE_KHR) {
            return false;
        }
        m_swapChainStale = true;
    }
    return false;
}

// Waits on the semaphore the frame's submission signals, so it must come after
// EndAndSubmitMainList(true) for the same image. An outdated chain is only marked here;
// AcquireImage rebuilds it.
void CVkGraphics::Present()
{
    VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &m_backBuffers[m_imageIndex].presentReady;
    present.swapchainCount = 1;
    present.pSwapchains = &m_swapChain;
    present.pImageIndices = &m_imageIndex;
    VkResult result;
    {
        std::scoped_lock lock(m_queueMutex);
        result = vkQueuePresentKHR(m_queue, &present);
    }
    if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR) {
        m_swapChainStale = true;
    }
}

// Moves the current image from its tracked layout to the new one, with a barrier across all
// stages. Call it outside a rendering pass, as RenderFrame does, and change layouts only through
// it or buffer.layout no longer matches.
void CVkGraphics::TransitionBackBuffer(VkImageLayout newLayout)
{
    BackBuffer& buffer = m_backBuffers[m_imageIndex];
    VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.oldLayout = buffer.layout;
    barrier.newLayout = newLayout;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = buffer.image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(m_commandList, &dependency);
    buffer.layout = newLayout;
}

// Can be called with no pass open. It also drops the waiting state but leaves
// m_backBufferClearPending set, so that a clear not yet recorded is not lost.
void CVkGraphics::EndRendering()
{
    if (m_renderingActive && m_commandList != VK_NULL_HANDLE) {
        vkCmdEndRendering(m_commandList);
        m_passTimer.EndPass(m_commandList);
    }
    m_renderingActive = false;
    m_backBufferBound = false;
    m_backBufferWaiting = false;
}

// Closes the pass for commands that are not allowed inside one. The result tells the caller
// whether there is something for ResumeRendering to take up again.
bool CVkGraphics::SuspendRendering()
{
    // A back buffer waiting for its first draw counts as a pass in progress: resuming binds it again.
    const bool active = m_renderingActive || m_backBufferWaiting;
    EndRendering();
    return active;
}

// Reopens the top render target, or the back buffer if none is pushed, without a new clear, so
// what was drawn before the break is kept.
void CVkGraphics::ResumeRendering()
{
    if (m_commandList == VK_NULL_HANDLE) {
        return;
    }
    // Saved because beginning a pass puts the target's own viewport on the list, and for the back
    // buffer overwrites m_activeViewport too.
    const Viewport viewport = m_activeViewport;
    if (!m_renderTargets.empty()) {
        BeginRendering(m_renderTargets.back(), nullptr);
    } else if (m_swapChainReady) {
        BindBackBuffer(false);
    }
    SetViewport(viewport);
}

// Opens a pass on the given targets, ending any open one first, as passes do not nest. A null
// pClear keeps all contents. The images must already be in the attachment layouts named here,
// since no transition is recorded.
void CVkGraphics::BeginRendering(const RenderTargetBinding& binding, const RenderTargetClear* pClear)
{
    if (m_commandList == VK_NULL_HANDLE) {
        return;
    }
    EndRendering();
    const uint32_t clearFlags = pClear != nullptr ? pClear->m_flags : 0;
    // Each part decides for itself: with only kClearDepth set, the depth is cleared while the
    // colours and the stencil are loaded.
    auto loadOp = [clearFlags](uint32_t flag) {
        return (clearFlags & flag) != 0 ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    };
    VkRenderingAttachmentInfo colours[8];
    // Bounds the fixed array above; targets past the eighth are ignored.
    const uint32_t count = std::min(binding.m_targetCount, 8u);
    for (uint32_t i = 0; i < count; ++i) {
        colours[i] = VkRenderingAttachmentInfo{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        colours[i].imageView = binding.m_targets[i];
        colours[i].imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        colours[i].loadOp = loadOp(kClearColour);
        colours[i].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        if (pClear != nullptr) {
            std::memcpy(colours[i].clearValue.color.float32, pClear->m_colour, sizeof(pClear->m_colour));
        }
    }
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    VkRenderingAttachmentInfo stencil{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = VkRect2D{{0, 0}, binding.m_extent};
    info.layerCount = 1;
    info.colorAttachmentCount = count;
    info.pColorAttachments = colours;
    if (binding.m_depthStencil != nullptr) {
        const VkClearDepthStencilValue clearValue =
            pClear != nullptr ? VkClearDepthStencilValue{pClear->m_depth, pClear->m_stencil} : VkClearDepthStencilValue{};
        // Read through the pointer each time the pass begins, so the view it points to must
        // outlive the binding, also while that sits on the stack.
        depth.imageView = *binding.m_depthStencil;
        depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        depth.loadOp = loadOp(kClearDepth);
        depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        depth.clearValue.depthStencil = clearValue;
        info.pDepthAttachment = &depth;
        if (binding.m_depthHasStencil != 0) {
            // Depth and stencil share one view and one clear value; only the load operation is
            // chosen separately.
            stencil = depth;
            stencil.loadOp = loadOp(kClearStencil);
            info.pStencilAttachment = &stencil;
        }
    }
    vkCmdBeginRendering(m_commandList, &info);
    m_renderingActive = true;
    if (m_passTimer.Enabled()) {
        m_passTimer.BeginPass(binding.m_label);
        if (clearFlags != 0) {
            m_passTimer.MarkClear();
        }
    }
    SetVkViewport(m_commandList, binding.m_viewport);
    vkCmdSetScissor(m_commandList, 0, 1, &binding.m_scissor);
}

// A frame's clear of the back buffer waits for the first draw or clear into it and is recorded in the pass that
// draws: a game frame draws into targets of its own first and covers the back buffer at its end, where a clear in a
// pass of its own would cost a software device a flush and a wait of its threads, and the covering draw leaves the
// clear out altogether (CoverBoundTarget).
void CVkGraphics::BindBackBuffer(bool clearColour)
{
    // The colour is copied now, so a change of m_clearColour before the first draw does not alter
    // this frame's clear.
    if (clearColour) {
        m_backBufferClearPending = true;
        std::memcpy(m_pendingClearColour, m_clearColour, sizeof(m_pendingClearColour));
    }
    // With no clear to hold back there is no gain in waiting, so the pass begins at once and loads
    // what is there.
    if (!m_backBufferClearPending) {
        BeginBackBufferPass();
        return;
    }
    EndRendering();
    // Set after EndRendering, which resets both flags. From here the back buffer counts as bound
    // although no pass is open.
    m_backBufferWaiting = true;
    m_backBufferBound = true;
    m_activeViewport = m_fullViewport;
    if (m_commandList != VK_NULL_HANDLE) {
        SetVkViewport(m_commandList, m_fullViewport);
        vkCmdSetScissor(m_commandList, 0, 1, &m_scissor);
    }
}

// Opens the pass that BindBackBuffer held back. A viewport set in the meantime is put back, as
// BeginBackBufferPass sets the full one.
void CVkGraphics::BeginWaitingBackBuffer()
{
    const Viewport viewport = m_activeViewport;
    BeginBackBufferPass();
    SetViewport(viewport);
}

// Told that the coming draw covers the whole viewport, it drops the held-back clear. That is right
// only for a full viewport: with one over half the image, the other half still needs the clear.
void CVkGraphics::CoverBoundTarget()
{
    if (m_backBufferWaiting && m_activeViewport == m_fullViewport) {
        m_backBufferClearPending = false;
    }
}

void CVkGraphics::BeginBackBufferPass()
{
    RenderTargetBinding binding;
    binding.m_targetCount = 1;
    binding.m_targets = &m_backBuffers[m_imageIndex].view;
    binding.m_extent = m_extent;
    binding.m_viewport = m_fullViewport;
    binding.m_scissor = m_scissor;
    binding.m_label = "back buffer";
    m_activeViewport = m_fullViewport;
    RenderTargetClear clear;
    clear.m_flags = kClearColour;
    std::memcpy(clear.m_colour, m_pendingClearColour, sizeof(clear.m_colour));
    // The clear goes into the load operation and is used once; the flag reset below makes a later
    // pass in the same frame load the image.
    BeginRendering(binding, m_backBufferClearPending ? &clear : nullptr);
    m_backBufferClearPending = false;
    // Has to follow BeginRendering, which goes through EndRendering and clears this flag.
    m_backBufferBound = true;
}

// Clears the listed rectangles, or the whole back buffer if there are none, with the current clear
// colour. Does nothing while another target is bound.
void CVkGraphics::ClearBackBuffer(uint32_t flags, uint32_t rectCount, const ClearRect* pRects)
{
    // The back buffer has only colour: the depth and stencil bits clear nothing.
    if ((flags & kClearColour) == 0 || !m_backBufferBound || m_commandList == VK_NULL_HANDLE) {
        return;
    }
    VkClearAttachment attachment{};
    attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    attachment.colorAttachment = 0;
    std::memcpy(attachment.clearValue.color.float32, m_clearColour, sizeof(m_clearColour));
    // vkCmdClearAttachments works only inside a pass, so one that is held back has to begin first.
    BeginWaitingPass();
    std::vector<VkClearRect> rects;
    if (rectCount == 0 || pRects == nullptr) {
        rects.push_back(VkClearRect{VkRect2D{{0, 0}, m_extent}, 0, 1});
    }
    for (uint32_t i = 0; pRects != nullptr && i < rectCount; ++i) {
        // Clipped to the back buffer: a rectangle outside it is not allowed to reach the device.
        const int32_t x0 = std::clamp(pRects[i].x, 0, static_cast<int32_t>(m_extent.width));
        const int32_t y0 = std::clamp(pRects[i].y, 0, static_cast<int32_t>(m_extent.height));
        // The lower bound is x0, so the width cannot become negative. In a back buffer 1280 wide,
        // x -10 with width 50 gives 0 to 40, and x 1300 gives 1280 to 1280, which is dropped
        // below.
        const int32_t x1 = std::clamp(pRects[i].x + pRects[i].width, x0, static_cast<int32_t>(m_extent.width));
        const int32_t y1 = std::clamp(pRects[i].y + pRects[i].height, y0, static_cast<int32_t>(m_extent.height));
        if (x1 > x0 && y1 > y0) {
            rects.push_back(VkClearRect{
                VkRect2D{{x0, y0}, {static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)}}, 0, 1});
        }
    }
    // With every rectangle outside there is nothing to clear, and the command needs at least one.
    if (!rects.empty()) {
        vkCmdClearAttachments(m_commandList, 1, &attachment, static_cast<uint32_t>(rects.size()), rects.data());
    }
}

// Runs one whole frame: acquire, record through the callback, submit, present, move to the next
// slot. The callback draws on the open list. Without an image the frame is skipped and the
// callback is not called.
void CVkGraphics::RenderFrame(const Callback& callback, uint32_t rectCount, const ClearRect* pRects)
{
    if (!m_swapChainReady || m_commandPools[m_frameIndex] == VK_NULL_HANDLE) {
        return;
    }
    // Works out the mode the current settings ask for, by the same rule as BuildSwapChain, and
    // compares it with the one in use.
    if (!m_offscreen && m_presentMode != (m_syncInterval == 0 && m_tearingSupported != 0
                                              ? VK_PRESENT_MODE_IMMEDIATE_KHR
                                              : VK_PRESENT_MODE_FIFO_KHR)) {
        m_swapChainStale = true;  // the vertical-sync setting changed
    }
    if (!AcquireImage()) {
        return;
    }
    BeginMainList();
    m_passTimer.BeginFrame(m_commandList, m_frameIndex);
    TransitionBackBuffer(VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    // Without rectangles the full clear is held back until the first draw. With them the pass
    // begins at once on the old contents, and only the rectangles are cleared.
    BindBackBuffer(rectCount == 0);
    if (rectCount != 0) {
        ClearBackBuffer(kClearColour, rectCount, pRects);
    }
    vkCmdSetStencilReference(m_commandList, VK_STENCIL_FACE_FRONT_AND_BACK, m_stencilRef);
    if (callback) {
        callback();
    }
    EndRendering();
    if (m_backBufferClearPending) {
        BeginBackBufferPass();  // nothing drew into it: the clear is all the frame shows
        EndRendering();
    }
    // Targets the callback left pushed do not carry over into the next frame.
    m_renderTargets.clear();
    // Off-screen images end as a copy source, which CopyFrameForWindow just below and
    // ReadBackBuffer later rely on.
    TransitionBackBuffer(m_offscreen ? VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL : VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    const int32_t finishedFrame = m_frameToShow;  // rendered by the last call, not yet shown
    m_frameToShow = CopyFrameForWindow() ? static_cast<int32_t>(m_imageIndex) : -1;
    EndAndSubmitMainList(true);
    m_passTimer.EndFrame();
    // Freeing a list's thousands of recorded commands takes the driver about a millisecond: it is done here, while
    // this frame renders, and not as the next frame begins, when a software device's threads wait for its list.
    ResetNextListEarly();
    if (!m_offscreen) {
        Present();
    }
    m_lastRenderedImage = m_imageIndex;
    m_anyFrameRendered = true;
    // With two slots, the frame in image 0 is shown by the call after it: that call draws image 1,
    // and its move back to slot 0 waits for slot 0's fence value.
    MoveToNextFrame();
    // The frame before this one has finished (moving on waited for it): it is shown while this one renders.
    ShowFrame(finishedFrame);
}

// Ends a list that was opened outside RenderFrame, such as the one Resize leaves open. Nothing is
// presented, so the acquire and present semaphores stay untouched.
void CVkGraphics::SubmitAndWait()
{
    if (!m_swapChainReady || m_commandList == VK_NULL_HANDLE) {
        return;
    }
    EndAndSubmitMainList(false);
    MoveToNextFrame();
}

// Acts only where immediate presenting is not available. SDL is called only when the state really
// changes.
void CVkGraphics::UpdateFullscreenState(bool wanted)
{
    if (m_tearingSupported != 0 || m_window == nullptr) {
        return;
    }
    const bool current = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) == SDL_WINDOW_FULLSCREEN;
    if (current != wanted) {
        m_exclusiveFullscreen = wanted ? 1 : 0;
        SDL_SetWindowFullscreen(m_window, wanted ? SDL_WINDOW_FULLSCREEN : 0);
    }
}

// Rebuilds the back buffers for the panel's size and leaves a list open for the handlers that
// follow. Until SubmitAndWait closes it, m_commandList stays set.
void CVkGraphics::Resize(App::CPanel* pPanel)
{
    if (!m_swapChainReady || pPanel == nullptr) {
        return;
    }
    const auto width = static_cast<uint32_t>(std::max(pPanel->m_clientRect.width, 1));
    const auto height = static_cast<uint32_t>(std::max(pPanel->m_clientRect.height, 1));
    WaitForGpu();
    // Makes SubmitAndWait really wait. If the wait above leaves this slot at 6, the next slot gets
    // 6 too; the resize list signals 6, and MoveToNextFrame then waits for 6, that is, for this
    // very list.
    m_fenceValues[(m_frameIndex + 1) % kFramesInFlight] = m_fenceValues[m_frameIndex];
    UpdateFullscreenState(pPanel->m_displayMode == App::kDisplayExclusive);
    if (m_offscreen) {
        BuildOffscreen(width, height);
    } else if (!BuildSwapChain(width, height)) {
        // A minimised window ends up here, for one. Marking the chain stale makes AcquireImage try
        // again, and drawing stays enabled only if the old images still exist.
        m_swapChainStale = true;
        m_swapChainReady = !m_backBuffers.empty();
    }
    SetBackBufferViewports();
    // The resize handlers that follow record on the list; SubmitAndWait ends the resize.
    BeginMainList();
}

void CVkGraphics::SetFullscreen(bool on)
{
    UpdateFullscreenState(on);
}

// Scales a point from the first monitor's size to the back buffer's, in exclusive fullscreen only.
// With a 1920 x 1080 monitor and a 1280 x 720 back buffer, (960, 540) becomes (640, 360).
ScreenPoint CVkGraphics::WindowToBackBuffer(ScreenPoint point)
{
    App::CPlatform* pPlatform = App::CServiceLocator::Get().m_platform;
    if (m_exclusiveFullscreen == 0 || pPlatform == nullptr || pPlatform->m_monitorCount == 0) {
        return point;
    }
    const App::MonitorRect& monitor = pPlatform->m_monitors[0];
    if (monitor.width <= 0 || monitor.height <= 0) {
        return point;
    }
    return ScreenPoint{point.x * static_cast<float>(m_extent.width) / static_cast<float>(monitor.width),
                       point.y * static_cast<float>(m_extent.height) / static_cast<float>(monitor.height)};
}

// Draws without binding vertex or index buffers, so the shader has to make its vertices from their
// index. The waiting pass is begun first, as a draw must be inside one.
void CVkGraphics::DrawProcedural(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount)
{
    if (m_commandList == VK_NULL_HANDLE) {
        return;
    }
    BeginWaitingPass();
    SetTopology(MapTopology(topology));
    vkCmdDraw(m_commandList, vertexCount, instanceCount, 0, 0);
    CountDraw(TriangleCount(topology, vertexCount, instanceCount));
}

void CVkGraphics::SetViewport(const Viewport& viewport)
{
    // Remembered even without a list, because ResumeRendering and BeginWaitingBackBuffer restore
    // it and CoverBoundTarget compares it with the full viewport.
    m_activeViewport = viewport;
    if (m_commandList != VK_NULL_HANDLE) {
        SetVkViewport(m_commandList, viewport);
    }
}

// Raises the reference used by the stencil test; each push needs its PopStencilRef. The value
// outlives the list, and RenderFrame sets it again on each new one.
void CVkGraphics::PushStencilRef()
{
    ++m_stencilRef;
    if (m_commandList != VK_NULL_HANDLE) {
        vkCmdSetStencilReference(m_commandList, VK_STENCIL_FACE_FRONT_AND_BACK, m_stencilRef);
    }
}

void CVkGraphics::PopStencilRef()
{
    // An unbalanced pop ends the program, since the unsigned value would otherwise wrap round to
    // its maximum.
    if (m_stencilRef == 0) {
        App::FatalExit(App::kFatalInternal, "stencil reference popped below 0");
    }
    --m_stencilRef;
    if (m_commandList != VK_NULL_HANDLE) {
        vkCmdSetStencilReference(m_commandList, VK_STENCIL_FACE_FRONT_AND_BACK, m_stencilRef);
    }
}

void CVkGraphics::PushRenderTarget(const RenderTargetBinding& binding, const RenderTargetClear* pClear)
{
    // The binding is copied, but the views it points to are not, so they must stay valid until it
    // is popped: the pass may be begun again from this entry.
    m_renderTargets.push_back(binding);
    m_activeViewport = binding.m_viewport;
    BeginRendering(binding, pClear);
}

void CVkGraphics::PopRenderTarget()
{
    if (m_renderTargets.empty()) {
        return;
    }
    m_renderTargets.pop_back();
    if (m_renderTargets.empty()) {
        // Back to the back buffer, with its full viewport whatever SetViewport did meanwhile.
        if (m_swapChainReady && m_commandList != VK_NULL_HANDLE) {
            // False asks for no new clear, though one still pending from the start of the frame
            // stays pending.
            BindBackBuffer(false);
        }
        m_activeViewport = m_fullViewport;
        return;
    }
    const RenderTargetBinding& top = m_renderTargets.back();
    m_activeViewport = top.m_viewport;
    // No clear this time: the outer target goes on with what was drawn before the inner one was
    // pushed.
    BeginRendering(top, nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Read-back and shutdown

bool CVkGraphics::ReadBackBuffer(std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height)
{
    // Swap chain images are not read here, only off-screen ones. There must be a rendered frame
    // and no list being recorded, so call it between frames.
    if (!m_offscreen || !m_anyFrameRendered || m_commandList != VK_NULL_HANDLE) {
        return false;
    }
    WaitForGpu();
    const VkDeviceSize size = static_cast<VkDeviceSize>(m_extent.width) * m_extent.height * 4;
    VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bufferInfo.size = size;
    bufferInfo.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    if (vkCreateBuffer(m_device, &bufferInfo, nullptr, &buffer) != VK_SUCCESS) {
        return false;
    }
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(m_device, buffer, &requirements);
    VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = FindMemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                                               VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer list = VK_NULL_HANDLE;
    // Stops at the first failure. The handles not reached stay null, and the cleanup at the end
    // frees just those that were made.
    bool ok = allocate.memoryTypeIndex != UINT32_MAX &&
              vkAllocateMemory(m_device, &allocate, nullptr, &memory) == VK_SUCCESS &&
              vkBindBufferMemory(m_device, buffer, memory, 0) == VK_SUCCESS && CreateCommandList(pool, list);
    if (ok) {
        VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(list, &begin);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {m_extent.width, m_extent.height, 1};
        // The layout is the one RenderFrame leaves an off-screen image in.
        vkCmdCopyImageToBuffer(list, m_backBuffers[m_lastRenderedImage].image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                               buffer, 1, &region);
        vkEndCommandBuffer(list);
        // A timeline of its own, so that this submission does not use up a value of the frame
        // fence.
        VkSemaphore done = CreateTimeline(0);
        SubmitList(list, done, 1);
        WaitTimeline(done, 1);
        vkDestroySemaphore(m_device, done, nullptr);
        void* mapped = nullptr;
        ok = vkMapMemory(m_device, memory, 0, size, 0, &mapped) == VK_SUCCESS;
        if (ok) {
            rgba.assign(static_cast<const uint8_t*>(mapped), static_cast<const uint8_t*>(mapped) + size);
            if (m_format == VK_FORMAT_B8G8R8A8_UNORM) {  // the window framebuffer's order
                // Swaps blue and red so the caller gets RGBA whatever the image's order: the bytes
                // 10, 20, 30, 255 become 30, 20, 10, 255.
                for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
                    std::swap(rgba[i], rgba[i + 2]);
                }
            }
            vkUnmapMemory(m_device, memory);
            width = m_extent.width;
            height = m_extent.height;
        }
    }
    if (pool != VK_NULL_HANDLE) {
        vkDestroyCommandPool(m_device, pool, nullptr);
    }
    vkDestroyBuffer(m_device, buffer, nullptr);
    if (memory != VK_NULL_HANDLE) {
        vkFreeMemory(m_device, memory, nullptr);
    }
    return ok;
}

// Tears down in reverse order of dependence: wait, stop the worker, release what the device made,
// then the device, the surface and the instance. It also works when there is an instance but no
// device.
void CVkGraphics::Shutdown()
{
    if (m_device != VK_NULL_HANDLE) {
        WaitForGpu();
        // Done while m_window is still known, so an exclusive fullscreen window goes back to
        // normal.
        UpdateFullscreenState(false);
        if (m_worker != nullptr) {
            // The worker was created with this backend, so it is stopped before the queue is
            // drained and the device goes.
            m_worker->Stop();
        }
        {
            std::scoped_lock lock(m_queueMutex);
            vkQueueWaitIdle(m_queue);
        }
        if (m_frameFence != VK_NULL_HANDLE) {
            vkDestroySemaphore(m_device, m_frameFence, nullptr);
            m_frameFence = VK_NULL_HANDLE;
        }
        m_passTimer.Release();
        m_rasterHandOff.Release();
        m_sampleCounts.Release();
        m_fenceValues[0] = m_fenceValues[1] = 0;
        m_frameIndex = 0;
        // Counts down from the last kind to 0. Testing before the decrement lets an unsigned
        // counter reach 0 without wrapping.
        for (uint32_t kind = kHeapKindCount; kind-- > 0;) {
            m_heaps[kind].Release();
        }
        for (uint32_t i = 0; i < kFramesInFlight; ++i) {
            if (m_commandPools[i] != VK_NULL_HANDLE) {
                // Must get the same callbacks the pool was created with. The list is freed along
                // with the pool, so its handle is only set to null.
                vkDestroyCommandPool(m_device, m_commandPools[i], m_commandMemory[i].Callbacks());
                m_commandPools[i] = VK_NULL_HANDLE;
                m_commandLists[i] = VK_NULL_HANDLE;
            }
            if (m_imageAcquired[i] != VK_NULL_HANDLE) {
                vkDestroySemaphore(m_device, m_imageAcquired[i], nullptr);
                m_imageAcquired[i] = VK_NULL_HANDLE;
            }
        }
        m_commandList = VK_NULL_HANDLE;
        // The views refer to images of the swap chain, so they go before it.
        ReleaseBackBuffers();
        if (m_swapChain != VK_NULL_HANDLE) {
            vkDestroySwapchainKHR(m_device, m_swapChain, nullptr);
            m_swapChain = VK_NULL_HANDLE;
        }
        vkDestroyDevice(m_device, nullptr);
        m_device = VK_NULL_HANDLE;
    }
    if (m_instance != VK_NULL_HANDLE) {
        // The surface belongs to the instance and not to the device, so it goes after the swap
        // chain made on it and before the instance.
        if (m_surface != VK_NULL_HANDLE) {
            vkDestroySurfaceKHR(m_instance, m_surface, nullptr);
            m_surface = VK_NULL_HANDLE;
        }
        vkDestroyInstance(m_instance, nullptr);
        m_instance = VK_NULL_HANDLE;
    }
    m_renderTargets.clear();
    m_windowFramebuffer.Close();
    m_panel = nullptr;
    m_window = nullptr;
    // Tells the destructor that there is nothing left to shut down.
    m_shutDown = 1;
}

}  // namespace Graphics
