/*
 * Asks how many timestamp bits a queue family has and makes timestamp query pools, reporting
 * failure as 0 or a null handle.
 */
#include "graphics/vk_timestamp_pool.h"

#include <vector>

namespace Graphics {

uint32_t QueueTimestampBits(VkPhysicalDevice physicalDevice, uint32_t queueFamily)
{
    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, families.data());
    // The index is checked against the count just returned: with 2 families, index 2 gives 0
    // instead of a read past the vector.
    return queueFamily < familyCount ? families[queueFamily].timestampValidBits : 0;
}

VkQueryPool CreateTimestampPool(VkDevice device, uint32_t count)
{
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = count;
    VkQueryPool pool = VK_NULL_HANDLE;
    if (vkCreateQueryPool(device, &info, nullptr, &pool) != VK_SUCCESS) {
        return VK_NULL_HANDLE;
    }
    return pool;
}

}  // namespace Graphics
