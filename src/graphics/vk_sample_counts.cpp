/*
 * Records numbered occlusion queries and keeps, for the last frame read back, only whether each
 * one counted any samples. One pool is cut into equal ranges, so a count's query is slot * 4096 +
 * count: count 5 of slot 2 is query 8197. BeginList comes first for each command list, since it
 * picks the list, slot and frame that Begin and End then use.
 */
#include "graphics/vk_sample_counts.h"

#include <algorithm>

namespace Graphics {

bool CVkSampleCounts::Create(VkDevice device, uint32_t slots)
{
    Release();
    if (device == VK_NULL_HANDLE || slots == 0) {
        return false;
    }
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_OCCLUSION;
    info.queryCount = kCountsPerFrame * slots;
    if (vkCreateQueryPool(device, &info, nullptr, &m_pool) != VK_SUCCESS) {
        m_pool = VK_NULL_HANDLE;
        return false;
    }
    m_device = device;
    // A new pool's queries must all be reset before their first use.
    m_slots.assign(slots, Slot{0, kCountsPerFrame});
    return true;
}

void CVkSampleCounts::Release()
{
    if (m_pool != VK_NULL_HANDLE) {
        vkDestroyQueryPool(m_device, m_pool, nullptr);
        m_pool = VK_NULL_HANDLE;
    }
    m_slots.clear();
    m_list = VK_NULL_HANDLE;
    m_finishedFrame = 0;
    m_finished.clear();
}

void CVkSampleCounts::BeginList(VkCommandBuffer list, uint32_t slot, uint64_t frame)
{
    m_frame = frame;
    m_list = list;
    if (m_pool == VK_NULL_HANDLE || slot >= m_slots.size()) {
        m_list = VK_NULL_HANDLE;
        return;
    }
    m_slot = slot;
    Slot& current = m_slots[slot];
    // Begin has not run in this slot since its last reset, so its queries are still ready for use.
    if (current.opened == 0) {
        return;
    }
    if (current.frame != 0) {
        // The slot's fence has passed: its counts are final, and nothing waits for them.
        m_readBack.resize(current.opened);
        const VkResult read =
            vkGetQueryPoolResults(m_device, m_pool, slot * kCountsPerFrame, current.opened,
                                  m_readBack.size() * sizeof(uint32_t), m_readBack.data(), sizeof(uint32_t), 0);
        // Any other result, VK_NOT_READY included, keeps the older results together with their
        // frame number.
        if (read == VK_SUCCESS) {
            m_finished.resize(current.opened);
            std::transform(m_readBack.begin(), m_readBack.end(), m_finished.begin(),
                           [](uint32_t samples) { return samples != 0 ? 1 : 0; });
            m_finishedFrame = current.frame;
        }
    }
    vkCmdResetQueryPool(list, m_pool, slot * kCountsPerFrame, current.opened);
    current.opened = 0;
    current.frame = 0;
}

void CVkSampleCounts::Begin(uint32_t count)
{
    if (m_list == VK_NULL_HANDLE || count >= kCountsPerFrame) {
        return;
    }
    Slot& slot = m_slots[m_slot];
    // Holds the highest count used plus one, so opening 0 and then 7 gives 8 queries to read and
    // reset.
    slot.opened = std::max(slot.opened, count + 1);
    slot.frame = m_frame;
    vkCmdBeginQuery(m_list, m_pool, m_slot * kCountsPerFrame + count, 0);
}

void CVkSampleCounts::End(uint32_t count)
{
    if (m_list == VK_NULL_HANDLE || count >= kCountsPerFrame) {
        return;
    }
    vkCmdEndQuery(m_list, m_pool, m_slot * kCountsPerFrame + count);
}

}  // namespace Graphics
