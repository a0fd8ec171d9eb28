/*
 * Compares each bind with the last one remembered and answers whether it has to be recorded. A
 * true answer has usually stored the new state already, so the caller must then record the
 * command, or later repeats would be dropped wrongly.
 */
#include "graphics/vk_bound_state.h"

#include <algorithm>

namespace Graphics {

namespace {

bool IsImageKind(VkDescriptorType type)
{
    return type == VK_DESCRIPTOR_TYPE_SAMPLER || type == VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE ||
           type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER || type == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
}

bool SameImage(const VkDescriptorImageInfo& a, const VkDescriptorImageInfo& b)
{
    return a.sampler == b.sampler && a.imageView == b.imageView && a.imageLayout == b.imageLayout;
}

}  // namespace

void CVkBoundState::Reset()
{
    m_pipeline = VK_NULL_HANDLE;
    ForgetPipelineState();
}

void CVkBoundState::ForgetPipelineState()
{
    // Only the flags are cleared: the old values are not read while a flag is false, and the image
    // vectors keep their storage for reuse.
    m_topologyKnown = false;
    for (Pushed& pushed : m_pushed) {
        pushed.known = false;
    }
}

bool CVkBoundState::BindPipeline(VkPipeline pipeline)
{
    // A null handle never counts as already bound, so it answers true even straight after Reset.
    if (pipeline != VK_NULL_HANDLE && pipeline == m_pipeline) {
        return false;
    }
    m_pipeline = pipeline;
    ForgetPipelineState();
    return true;
}

bool CVkBoundState::SetTopology(VkPrimitiveTopology topology)
{
    if (m_topologyKnown && topology == m_topology) {
        return false;
    }
    m_topologyKnown = true;
    m_topology = topology;
    return true;
}

bool CVkBoundState::PushDescriptors(const VkWriteDescriptorSet& write)
{
    if (write.dstBinding >= kRememberedBindings) {
        return true;
    }
    Pushed& pushed = m_pushed[write.dstBinding];
    if (!IsImageKind(write.descriptorType) || write.pImageInfo == nullptr) {
        // A buffer write takes over the binding, so an older image record must not match a later
        // write.
        pushed.known = false;
        return true;
    }
    const VkDescriptorImageInfo* const pFirst = write.pImageInfo;
    const VkDescriptorImageInfo* const pEnd = pFirst + write.descriptorCount;
    // The four-iterator std::equal also compares lengths, so two images pushed after three are not
    // taken for a repeat.
    if (pushed.known && pushed.type == write.descriptorType && pushed.firstElement == write.dstArrayElement &&
        std::equal(pFirst, pEnd, pushed.images.begin(), pushed.images.end(), SameImage)) {
        return false;
    }
    pushed.known = true;
    pushed.type = write.descriptorType;
    pushed.firstElement = write.dstArrayElement;
    pushed.images.assign(pFirst, pEnd);
    return true;
}

}  // namespace Graphics
