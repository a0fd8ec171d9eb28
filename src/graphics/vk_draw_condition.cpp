/*
 * Keeps one small device buffer per frame in flight and records the commands that clear it, expose
 * its value and wrap draws in a condition on it. In a frame the order is Clear, the pass whose
 * pixel shader binds the word, Settle, then Begin and End around the later draws. m_begin doubles
 * as the support flag, since Settle and Begin do nothing while it is null, and m_clearedList ties
 * a clear to the list it was recorded in.
 */
#include "graphics/vk_draw_condition.h"

#include "graphics/vk_graphics.h"
#include "graphics/vk_memory_barrier.h"
#include "graphics/vk_root_signature.h"
#include "platform/service_locator.h"

namespace Graphics {

// m_words is indexed by the backend's FrameIndex, so there must be a word for each frame in
// flight.
static_assert(CVkDrawCondition::kSlots == CVkGraphics::kFramesInFlight);

namespace {

constexpr VkDeviceSize kWordBytes = 4;

}  // namespace

void CVkDrawCondition::Create()
{
    // Lets Create run again without leaking the earlier buffers.
    Release();
    m_backend = dynamic_cast<CVkGraphics*>(App::CServiceLocator::Get().m_graphics);
    if (m_backend == nullptr || !m_backend->HasDevice()) {
        m_backend = nullptr;
        return;
    }
    const bool conditional = m_backend->HasConditionalRendering();
    VkBufferUsageFlags usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (conditional) {
        usage |= VK_BUFFER_USAGE_CONDITIONAL_RENDERING_BIT_EXT;
    }
    for (VkGpuBuffer& word : m_words) {
        if (!CreateRawBuffer(*m_backend, kWordBytes, usage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, word)) {
            Release();
            return;
        }
    }
    if (conditional) {
        VkDevice device = m_backend->Device();
        m_begin = reinterpret_cast<PFN_vkCmdBeginConditionalRenderingEXT>(
            vkGetDeviceProcAddr(device, "vkCmdBeginConditionalRenderingEXT"));
        m_end = reinterpret_cast<PFN_vkCmdEndConditionalRenderingEXT>(
            vkGetDeviceProcAddr(device, "vkCmdEndConditionalRenderingEXT"));
        // Both or neither: a condition that was begun must also be ended, and the other methods
        // test m_begin alone.
        if (m_begin == nullptr || m_end == nullptr) {
            m_begin = nullptr;
            m_end = nullptr;
        }
    }
}

void CVkDrawCondition::Release()
{
    if (m_backend != nullptr && m_backend->HasDevice()) {
        for (VkGpuBuffer& word : m_words) {
            word.Destroy(m_backend->Device());
        }
    }
    m_backend = nullptr;
    m_clearedList = 0;
    m_active = false;
    m_begin = nullptr;
    m_end = nullptr;
}

void CVkDrawCondition::Bind(uint32_t* pRootIndex)
{
    const uint32_t parameter = (*pRootIndex)++;
    if (m_backend == nullptr || m_backend->CommandList() == VK_NULL_HANDLE) {
        return;
    }
    const VkGpuBuffer& word = m_words[m_backend->FrameIndex()];
    CVkRootSignature::BindStorageBuffer(m_backend->CommandList(), parameter, word.buffer, word.size);
}

void CVkDrawCondition::Clear()
{
    if (m_backend == nullptr || m_backend->CommandList() == VK_NULL_HANDLE) {
        return;
    }
    VkCommandBuffer list = m_backend->CommandList();
    const bool resume = m_backend->SuspendRendering();  // transfers happen outside a pass
    vkCmdFillBuffer(list, m_words[m_backend->FrameIndex()].buffer, 0, kWordBytes, 0);
    // Without this the shader could run before the fill and have its value overwritten by the
    // zero. Reads are covered as well as writes, since a storage buffer is open to both.
    RecordMemoryBarrier(list, VK_PIPELINE_STAGE_2_CLEAR_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                        VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                        VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
    if (resume) {
        m_backend->ResumeRendering();
    }
    m_clearedList = m_backend->ListGeneration();
}

bool CVkDrawCondition::ClearedInThisList() const
{
    return m_backend != nullptr && m_backend->CommandList() != VK_NULL_HANDLE &&
           m_clearedList == m_backend->ListGeneration();
}

bool CVkDrawCondition::Settle()
{
    if (m_begin == nullptr || !ClearedInThisList()) {
        return false;
    }
    VkCommandBuffer list = m_backend->CommandList();
    const bool resume = m_backend->SuspendRendering();
    // Makes the pixel shader's write visible to the device's read of the condition; otherwise a
    // draw could be skipped on the stale zero.
    RecordMemoryBarrier(list, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
                        VK_PIPELINE_STAGE_2_CONDITIONAL_RENDERING_BIT_EXT,
                        VK_ACCESS_2_CONDITIONAL_RENDERING_READ_BIT_EXT);
    if (resume) {
        m_backend->ResumeRendering();
    }
    return true;
}

void CVkDrawCondition::Begin(bool inverted)
{
    // Conditions cannot nest, so a second Begin is ignored until End. A non-null m_begin implies a
    // backend, as Release clears both.
    if (m_begin == nullptr || m_active || m_backend->CommandList() == VK_NULL_HANDLE) {
        return;
    }
    VkConditionalRenderingBeginInfoEXT info{VK_STRUCTURE_TYPE_CONDITIONAL_RENDERING_BEGIN_INFO_EXT};
    info.buffer = m_words[m_backend->FrameIndex()].buffer;
    info.flags = inverted ? VK_CONDITIONAL_RENDERING_INVERTED_BIT_EXT : 0;
    m_begin(m_backend->CommandList(), &info);
    m_active = true;
}

void CVkDrawCondition::End()
{
    if (!m_active) {
        return;
    }
    // Reset even when there is no list, so that the next Begin is not refused.
    m_active = false;
    if (m_backend->CommandList() != VK_NULL_HANDLE) {
        m_end(m_backend->CommandList());
    }
}

}  // namespace Graphics
