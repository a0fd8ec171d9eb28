#pragma once
// What the main list has bound since it began, so that a bind that changes nothing is left out of it. A frame binds
// the same pipeline, samplers and textures again for chunk after chunk, and a software device takes every command
// it is given as a change of its whole draw state, which it derives again on the one thread that feeds its
// rasteriser; every recorded command also costs the recording thread an allocation.
//
// Pushed image and sampler descriptors are remembered by binding until another pipeline is bound (the device is not
// trusted to keep them across one); buffer descriptors, whose uniform-ring copies move with every push, are always
// pushed. The topology is remembered until another pipeline is bound too, as a pipeline may leave it undefined.
// Reset as the list begins. Main thread.

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Graphics {

class CVkBoundState {
public:
    // Descriptor bindings above this many are pushed every time.
    static constexpr uint32_t kRememberedBindings = 32;

    // Forgets everything: the list begins again.
    void Reset();
    // Whether the pipeline must be bound: false when it is the one bound last.
    bool BindPipeline(VkPipeline pipeline);
    // Whether the topology must be set: false when it is the one set last since the pipeline was bound.
    bool SetTopology(VkPrimitiveTopology topology);
    // Whether the write must be pushed: false when it writes the very image or sampler descriptors its binding was
    // given last since the pipeline was bound.
    bool PushDescriptors(const VkWriteDescriptorSet& write);

private:
    struct Pushed {
        bool known = false;
        VkDescriptorType type = VK_DESCRIPTOR_TYPE_SAMPLER;
        uint32_t firstElement = 0;
        std::vector<VkDescriptorImageInfo> images;
    };

    void ForgetPipelineState();

    VkPipeline m_pipeline = VK_NULL_HANDLE;
    bool m_topologyKnown = false;
    VkPrimitiveTopology m_topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    std::array<Pushed, kRememberedBindings> m_pushed;
};

}  // namespace Graphics
