/*
 * Counts triangles recorded into a command list and stamps a query whenever the count reaches the
 * threshold, up to 64 times per list, so BeginList has to run first to reset the slot's queries
 * and restart both counts.
 */
#include "graphics/vk_raster_hand_off.h"

#include "graphics/vk_timestamp_pool.h"

namespace Graphics {

bool CVkRasterHandOff::Create(VkPhysicalDevice physicalDevice, VkDevice device, uint32_t queueFamily, uint32_t slots)
{
    Release();
    if (physicalDevice == VK_NULL_HANDLE || device == VK_NULL_HANDLE || slots == 0) {
        return false;
    }
    if (QueueTimestampBits(physicalDevice, queueFamily) == 0) {
        return false;
    }
    m_pool = CreateTimestampPool(device, kMaxHandOffsPerList * slots);
    if (m_pool == VK_NULL_HANDLE) {
        return false;
    }
    m_device = device;
    m_slots = slots;
    return true;
}

void CVkRasterHandOff::Release()
{
    if (m_pool != VK_NULL_HANDLE) {
        vkDestroyQueryPool(m_device, m_pool, nullptr);
        m_pool = VK_NULL_HANDLE;
    }
    m_slots = 0;
}

void CVkRasterHandOff::BeginList(VkCommandBuffer list, uint32_t slot)
{
    m_handOffs = 0;
    m_triangles = 0;
    if (m_pool == VK_NULL_HANDLE || slot >= m_slots) {
        return;
    }
    m_slot = slot;
    // Vulkan wants a query reset before it is written again, and the reset recorded outside a
    // render pass. Slot 2 owns queries 128 to 191.
    vkCmdResetQueryPool(list, m_pool, slot * kMaxHandOffsPerList, kMaxHandOffsPerList);
}

void CVkRasterHandOff::HandOff(VkCommandBuffer list)
{
    m_triangles = 0;
    // A 65th stamp would land in the next slot's range, so further hand-offs are dropped.
    if (m_handOffs >= kMaxHandOffsPerList) {
        return;
    }
    // Any stage but the top of the pipe: a stamp there is taken at once, without handing anything on.
    vkCmdWriteTimestamp2(list, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, m_pool, m_slot * kMaxHandOffsPerList + m_handOffs);
    ++m_handOffs;
}

}  // namespace Graphics
