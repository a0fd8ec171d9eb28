/*
 * Runs one command list at a time on the Vulkan backend and blocks until the device has finished
 * it. Init makes the pool, the list and a timeline semaphore; rounds of Begin, recording and
 * SubmitAndWait follow, and Release destroys the objects. m_fenceValue holds the next value to
 * signal, which must keep growing because a timeline cannot go back.
 */
#include "graphics/vk_builder.h"

#include "core/linear_arena.h"
#include "platform/service_locator.h"
#include "graphics/vk_graphics.h"

namespace Graphics {

CGraphicsBuilder* CGraphicsBuilder::Allocate() { return CLinearArena::Get().New<CVkBuilder>(); }

CVkBuilder::~CVkBuilder()
{
    Release();
}

void CVkBuilder::Init()
{
    m_backend = dynamic_cast<CVkGraphics*>(App::CServiceLocator::Get().m_graphics);
    if (m_backend == nullptr || !m_backend->HasDevice()) {
        return;
    }
    if (!m_backend->CreateCommandList(m_commandPool, m_commandList)) {
        return;
    }
    m_backend->SetDebugName(VK_OBJECT_TYPE_COMMAND_POOL, reinterpret_cast<uint64_t>(m_commandPool),
                            "DX12 Command Allocator");
    m_backend->SetDebugName(VK_OBJECT_TYPE_COMMAND_BUFFER, reinterpret_cast<uint64_t>(m_commandList),
                            "DX12 Command List");
    m_fence = m_backend->CreateTimeline(0);
    m_backend->SetDebugName(VK_OBJECT_TYPE_SEMAPHORE, reinterpret_cast<uint64_t>(m_fence), "DX12 Fence");
    // Value 1 is signalled and waited for here, so the first submission uses 2.
    m_fenceValue = 1;
    m_backend->SignalTimeline(m_fence, m_fenceValue);
    m_backend->WaitTimeline(m_fence, m_fenceValue);
    m_fenceValue = 2;
}

void CVkBuilder::Begin()
{
    if (m_commandList == VK_NULL_HANDLE) {
        return;
    }
    // Vulkan allows a pool reset only when none of its lists is pending, which the wait in
    // SubmitAndWait provides for.
    vkResetCommandPool(m_backend->Device(), m_commandPool, 0);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(m_commandList, &begin);
}

uint64_t CVkBuilder::SubmitAndWait()
{
    if (m_commandList == VK_NULL_HANDLE) {
        return m_fenceValue;
    }
    vkEndCommandBuffer(m_commandList);
    const uint64_t value = m_fenceValue;
    m_backend->SubmitList(m_commandList, m_fence, value);
    if (m_backend->TimelineValue(m_fence) < value) {
        m_backend->WaitTimeline(m_fence, value);
    }
    // The first round submits 2 and returns 3, the next unused value rather than the one just
    // reached.
    m_fenceValue = value + 1;
    return m_fenceValue;
}

void CVkBuilder::Release()
{
    if (m_backend == nullptr || !m_backend->HasDevice()) {
        return;
    }
    if (m_fence != VK_NULL_HANDLE) {
        // A fresh value is signalled and waited for before the semaphore is destroyed.
        m_backend->SignalTimeline(m_fence, m_fenceValue);
        m_backend->WaitTimeline(m_fence, m_fenceValue);
        ++m_fenceValue;
        vkDestroySemaphore(m_backend->Device(), m_fence, nullptr);
        // Clearing the handles lets the destructor call Release again after an explicit call
        // without destroying anything twice.
        m_fence = VK_NULL_HANDLE;
        m_fenceValue = 0;
    }
    if (m_commandPool != VK_NULL_HANDLE) {
        // Destroying the pool also frees its command buffers, so the list needs no free of its
        // own.
        vkDestroyCommandPool(m_backend->Device(), m_commandPool, nullptr);
        m_commandPool = VK_NULL_HANDLE;
        m_commandList = VK_NULL_HANDLE;
    }
}

}  // namespace Graphics
