#pragma once
// One global memory barrier recorded on a list: what the source stages wrote becomes visible to the accesses of the
// destination stages.

#include <vulkan/vulkan.h>

namespace Graphics {

void RecordMemoryBarrier(VkCommandBuffer list, VkPipelineStageFlags2 srcStage, VkAccessFlags2 srcAccess,
                         VkPipelineStageFlags2 dstStage, VkAccessFlags2 dstAccess);

}  // namespace Graphics
