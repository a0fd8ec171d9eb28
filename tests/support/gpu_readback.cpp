/*
 * Copies pictures from the graphics card into main memory, turns their texels into floats where
 * asked, and writes and reads PNG files. Float reads go through the raw read first and then widen
 * 16-bit values. The raw read waits for the graphics card before it returns, so callers get
 * finished bytes. Failures it checks for come back as an empty vector or false.
 */
#include "support/gpu_readback.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/vk_gpu_buffer.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_texture.h"

namespace TestSupport {

// Reads the first mip level and layer only. The size must lie within the image and bytesPerPixel
// must match its format, as neither is checked. It records into a command pool of its own, apart
// from the renderer's lists.
std::vector<uint8_t> ReadImage(Graphics::CVkGraphics& backend, const Graphics::CVkTexture& texture, uint32_t width,
                               uint32_t height, uint32_t bytesPerPixel)
{
    Graphics::VkGpuBuffer buffer;
    // Widened before multiplying, so that large images do not overflow 32 bits.
    const VkDeviceSize size = VkDeviceSize{width} * height * bytesPerPixel;
    std::vector<uint8_t> bytes;
    if (!texture.HasImage() ||
        !Graphics::CreateRawBuffer(backend, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                   VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                   buffer)) {
        return bytes;
    }
    // The barriers and the copy must name the aspect the image has: depth for a depth target,
    // colour otherwise.
    const bool depth = texture.m_kind == Graphics::kTextureDepthTarget;
    const VkImageAspectFlags aspect = depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer list = VK_NULL_HANDLE;
    backend.CreateCommandList(pool, list);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    vkBeginCommandBuffer(list, &begin);
    auto transition = [&](VkImageLayout from, VkImageLayout to) {
        VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
        // Waits for all earlier commands and makes their writes visible, so the copy sees the
        // finished picture whichever stage drew it.
        barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
        barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
        barrier.oldLayout = from;
        barrier.newLayout = to;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture.Image();
        barrier.subresourceRange = {aspect, 0, 1, 0, 1};
        VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
        dependency.imageMemoryBarrierCount = 1;
        dependency.pImageMemoryBarriers = &barrier;
        vkCmdPipelineBarrier2(list, &dependency);
    };
    transition(texture.Layout(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    // Row length and image height stay zero, which tells Vulkan that rows are packed tightly. A
    // 1280 x 720 image of 4 bytes a pixel fills 3686400 bytes.
    VkBufferImageCopy region{};
    region.imageSubresource = {aspect, 0, 0, 1};
    region.imageExtent = {width, height, 1};
    vkCmdCopyImageToBuffer(list, texture.Image(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer.buffer, 1, &region);
    // The image goes back to the layout its texture object reports, so later users find it as they
    // expect.
    transition(VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, texture.Layout());
    vkEndCommandBuffer(list);
    VkSemaphore done = backend.CreateTimeline(0);
    backend.SubmitList(list, done, 1);
    // Must come before the mapping and the destruction below: until the value 1 is reached, the
    // graphics card may still be using the buffer, the pool and the semaphore.
    backend.WaitTimeline(done, 1);
    vkDestroySemaphore(backend.Device(), done, nullptr);
    void* mapped = nullptr;
    vkMapMemory(backend.Device(), buffer.memory, 0, size, 0, &mapped);
    bytes.assign(static_cast<const uint8_t*>(mapped), static_cast<const uint8_t*>(mapped) + size);
    // Destroying the pool frees the command buffer made from it as well.
    vkDestroyCommandPool(backend.Device(), pool, nullptr);
    buffer.Destroy(backend.Device());
    return bytes;
}

// Rebuilds the bits of a 32-bit float. The exponent bias is 15 in a half and 127 in a float, hence
// the 112 added: 0x3C00 has exponent 15, which becomes 127, and gives 1.0.
float HalfToFloat(uint16_t half)
{
    const uint32_t sign = (half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    const uint32_t mantissa = half & 0x3FFu;
    uint32_t bits = 0;
    if (exponent == 0x1F) {
        // Infinity and NaN: the exponent is all ones in both formats, and a NaN keeps its mantissa
        // bits.
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa != 0) {
        // Subnormal: mantissa x 2^-24.
        const float value = std::ldexp(static_cast<float>(mantissa), -24);
        return sign != 0 ? -value : value;
    } else {
        // Zero keeps its sign.
        bits = sign;
    }
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Any format other than the two half-float ones is taken as 32-bit floats, so channels must match
// the image. The result holds the channels of each pixel side by side, or nothing when the read
// failed.
std::vector<float> ReadFloatImage(Graphics::CVkGraphics& backend, const Graphics::CVkTexture& texture, uint32_t width,
                                  uint32_t height, uint32_t channels)
{
    const bool half = texture.Format() == VK_FORMAT_R16G16B16A16_SFLOAT || texture.Format() == VK_FORMAT_R16_SFLOAT;
    const uint32_t bytesPerChannel = half ? 2 : 4;
    const std::vector<uint8_t> bytes = ReadImage(backend, texture, width, height, channels * bytesPerChannel);
    std::vector<float> values(bytes.size() / bytesPerChannel);
    if (!half) {
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
        return values;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        uint16_t word = 0;
        std::memcpy(&word, &bytes[i * 2], sizeof(word));
        values[i] = HalfToFloat(word);
    }
    return values;
}

// A buffer too short for the size is refused, since libpng would read past its end. The positive
// row stride, in bytes, means that the top row comes first.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height)
{
    if (rgba.size() < size_t{width} * height * 4) {
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), static_cast<png_int_32>(width * 4),
                                   nullptr) != 0;
}

// Any kind of PNG comes out as 8-bit RGBA. Width and height are set only on success.
std::vector<uint8_t> ReadPng(const std::string& path, uint32_t& width, uint32_t& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgba;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return rgba;
    }
    // Set between the two read calls: the first fills in the file's own format, and the second
    // converts to the one found here. The buffer size is worked out from it too, so it has to come
    // before the resize.
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        // Drops a partly decoded picture, so that empty always means failure.
        rgba.clear();
        return rgba;
    }
    width = image.width;
    height = image.height;
    return rgba;
}

}  // namespace TestSupport
