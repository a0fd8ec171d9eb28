/*
 * Records one VkMemoryBarrier2 through vkCmdPipelineBarrier2. It names no buffer or image, so it
 * covers all memory and changes no image layout; Vulkan reads both structs during the call, so
 * locals suffice.
 */
#include "graphics/vk_memory_barrier.h"

namespace Graphics {

void RecordMemoryBarrier(VkCommandBuffer list, VkPipelineStageFlags2 srcStage, VkAccessFlags2 srcAccess,
                         VkPipelineStageFlags2 dstStage, VkAccessFlags2 dstAccess)
{
    VkMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    barrier.srcStageMask = srcStage;
    barrier.srcAccessMask = srcAccess;
    barrier.dstStageMask = dstStage;
    barrier.dstAccessMask = dstAccess;
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.memoryBarrierCount = 1;
    dependency.pMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(list, &dependency);
}

}  // namespace Graphics
