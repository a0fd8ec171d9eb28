#pragma once
// What the timestamp query pools share: whether a queue family can stamp, and making a pool of stamps.

#include <vulkan/vulkan.h>

#include <cstdint>

namespace Graphics {

// The valid bits of the family's timestamps: 0 when it cannot stamp (or there is no such family).
uint32_t QueueTimestampBits(VkPhysicalDevice physicalDevice, uint32_t queueFamily);
// A pool of count timestamps, or VK_NULL_HANDLE when it cannot be made.
VkQueryPool CreateTimestampPool(VkDevice device, uint32_t count);

}  // namespace Graphics
