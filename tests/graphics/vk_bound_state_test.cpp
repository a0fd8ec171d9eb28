/*
 * Checks the filter that decides whether a Vulkan bind has to be recorded or would repeat what the
 * command list already holds. Each call returns true when the bind must be pushed and false when
 * it can be left out, and it updates the remembered state as it goes, so the order of the
 * expectations is part of the test. No device is involved: handles are made-up numbers that are
 * compared and not used.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/vk_bound_state.h"

namespace {

using Graphics::CVkBoundState;

// The values only need to differ from one another and from null, because no driver receives them.
template <typename Handle>
Handle FakeHandle(uintptr_t value)
{
    return reinterpret_cast<Handle>(value);
}

// The write keeps the pointer and does not copy the image infos, so the array passed in must
// outlive the returned structure.
VkWriteDescriptorSet ImageWrite(uint32_t binding, const VkDescriptorImageInfo* pImages, uint32_t count,
                                VkDescriptorType type = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, uint32_t first = 0)
{
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstBinding = binding;
    write.dstArrayElement = first;
    write.descriptorCount = count;
    write.descriptorType = type;
    write.pImageInfo = pImages;
    return write;
}

TEST(BoundState, ABindThatChangesNothingIsLeftOutUntilAnotherPipelineIsBound)
{
    CVkBoundState state;
    const VkPipeline first = FakeHandle<VkPipeline>(0x10);
    const VkPipeline second = FakeHandle<VkPipeline>(0x20);
    const VkDescriptorImageInfo atlas{VK_NULL_HANDLE, FakeHandle<VkImageView>(0x100),
                                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    const VkDescriptorImageInfo palette{VK_NULL_HANDLE, FakeHandle<VkImageView>(0x200),
                                        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    const VkDescriptorImageInfo samplers[2] = {{FakeHandle<VkSampler>(0x1000), VK_NULL_HANDLE,
                                                VK_IMAGE_LAYOUT_UNDEFINED},
                                               {FakeHandle<VkSampler>(0x2000), VK_NULL_HANDLE,
                                                VK_IMAGE_LAYOUT_UNDEFINED}};

    EXPECT_TRUE(state.BindPipeline(first));
    EXPECT_TRUE(state.SetTopology(VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST));
    EXPECT_TRUE(state.PushDescriptors(ImageWrite(0, samplers, 2, VK_DESCRIPTOR_TYPE_SAMPLER)));
    EXPECT_TRUE(state.PushDescriptors(ImageWrite(1, &atlas, 1)));

    // The next chunk's binds, all the same.
    EXPECT_FALSE(state.BindPipeline(first));
    EXPECT_FALSE(state.SetTopology(VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST));
    EXPECT_FALSE(state.PushDescriptors(ImageWrite(0, samplers, 2, VK_DESCRIPTOR_TYPE_SAMPLER)));
    EXPECT_FALSE(state.PushDescriptors(ImageWrite(1, &atlas, 1)));

    // Anything that differs is pushed, and is what the binding holds from then on.
    EXPECT_TRUE(state.SetTopology(VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP));
    EXPECT_TRUE(state.PushDescriptors(ImageWrite(1, &palette, 1)));
    EXPECT_FALSE(state.PushDescriptors(ImageWrite(1, &palette, 1)));
    // The atlas was pushed at this binding before, but the palette has replaced it since. One
    // value is remembered per binding, not a history, so going back counts as a change.
    EXPECT_TRUE(state.PushDescriptors(ImageWrite(1, &atlas, 1)));
    // The first sampler is unchanged, but the write covers one element where the last covered two,
    // and that alone makes it different. The next line changes only the starting element, from 0
    // to 1, and is pushed for the same reason.
    EXPECT_TRUE(state.PushDescriptors(ImageWrite(0, samplers, 1, VK_DESCRIPTOR_TYPE_SAMPLER)));
    EXPECT_TRUE(state.PushDescriptors(ImageWrite(0, samplers, 1, VK_DESCRIPTOR_TYPE_SAMPLER, 1)));
    EXPECT_FALSE(state.PushDescriptors(ImageWrite(0, samplers, 1, VK_DESCRIPTOR_TYPE_SAMPLER, 1)));

    // Another pipeline: its topology and every descriptor are pushed again.
    EXPECT_TRUE(state.BindPipeline(second));
    // The strip topology equals the last one set, yet it is reported as new because the pipeline
    // bind in between dropped it.
    EXPECT_TRUE(state.SetTopology(VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP));
    EXPECT_TRUE(state.PushDescriptors(ImageWrite(1, &atlas, 1)));
    EXPECT_FALSE(state.PushDescriptors(ImageWrite(1, &atlas, 1)));

    // A new list knows nothing.
    state.Reset();
    EXPECT_TRUE(state.BindPipeline(second));
    EXPECT_TRUE(state.PushDescriptors(ImageWrite(1, &atlas, 1)));
}

TEST(BoundState, BufferWritesAndBindingsBeyondThoseRememberedAreAlwaysPushed)
{
    CVkBoundState state;
    EXPECT_TRUE(state.BindPipeline(FakeHandle<VkPipeline>(0x10)));
    const VkDescriptorBufferInfo ring{FakeHandle<VkBuffer>(0x300), 0, 256};
    VkWriteDescriptorSet uniform{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    uniform.dstBinding = 2;
    uniform.descriptorCount = 1;
    uniform.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    uniform.pBufferInfo = &ring;
    EXPECT_TRUE(state.PushDescriptors(uniform));
    // The identical write is pushed twice: buffer infos are not compared, so repeating one gains
    // nothing.
    EXPECT_TRUE(state.PushDescriptors(uniform));

    const VkDescriptorImageInfo image{VK_NULL_HANDLE, FakeHandle<VkImageView>(0x100),
                                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    // Bindings are counted from 0, so kRememberedBindings itself is the first one past those
    // remembered.
    const VkWriteDescriptorSet far = ImageWrite(CVkBoundState::kRememberedBindings, &image, 1);
    EXPECT_TRUE(state.PushDescriptors(far));
    EXPECT_TRUE(state.PushDescriptors(far));

    // A buffer pushed at a binding that held an image forgets the image.
    EXPECT_TRUE(state.PushDescriptors(ImageWrite(2, &image, 1)));
    // This write goes to binding 2 as well. If it left the remembered image in place, the image
    // push after it would wrongly be skipped.
    EXPECT_TRUE(state.PushDescriptors(uniform));
    EXPECT_TRUE(state.PushDescriptors(ImageWrite(2, &image, 1)));
}

}  // namespace
