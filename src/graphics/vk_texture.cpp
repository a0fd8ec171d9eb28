/*
 * Makes Vulkan images from a DDS file, from pixels in memory or as render targets, and follows the
 * layout each one is in. Init creates the image and records uploads and layout changes into the
 * backend's command list; Load then makes the view, fills the descriptor slot and frees the
 * staging buffer. The recorded copy must therefore have finished on the device before Load runs.
 * In between, m_layout holds the layout the image will have once everything recorded so far has
 * run, and each new barrier starts from it. Bind passes the view or the slot to the root
 * signature, and Release destroys everything but the slot assignment.
 */
#include "graphics/vk_texture.h"

#include <algorithm>
#include <cstring>

#include "platform/service_locator.h"
#include "core/debug_log.h"
#include "core/utf.h"
#include "graphics/vk_format.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_root_signature.h"

namespace Graphics {

// Asks about optimal tiling only, the tiling the images here are made with. All the requested
// feature bits must be present; having some of them is not enough.
bool Supports(CVkGraphics& backend, VkFormat format, VkFormatFeatureFlags features)
{
    VkFormatProperties properties;
    vkGetPhysicalDeviceFormatProperties(backend.PhysicalDevice(), format, &properties);
    return (properties.optimalTilingFeatures & features) == features;
}

namespace {

// For a format with both parts, a layout barrier has to name depth and stencil together unless the
// device has separate layouts enabled, so both bits are returned.
VkImageAspectFlags AspectsOf(VkFormat format)
{
    if (!IsDepthFormat(format)) {
        return VK_IMAGE_ASPECT_COLOR_BIT;
    }
    return HasStencil(format) ? VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT : VK_IMAGE_ASPECT_DEPTH_BIT;
}

// Deliberately broad: it waits for all earlier commands, makes their writes available and holds
// back all later ones, so callers need not say who wrote or who reads next. It covers all mips and
// layers, which is what lets a single layout value describe the whole image. Starting from the
// undefined layout allows the old contents to be discarded.
VkImageMemoryBarrier2 LayoutBarrier(VkImage image, VkImageAspectFlags aspects, VkImageLayout from, VkImageLayout to)
{
    VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    // Both set to ignored means that ownership does not move between queue families.
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {aspects, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    return barrier;
}

void RecordTransition(VkCommandBuffer list, VkImage image, VkImageAspectFlags aspects, VkImageLayout from,
                      VkImageLayout to)
{
    RecordBarriers(list, {LayoutBarrier(image, aspects, from, to)});
}

// Creates the image, then finds, allocates and binds device-local memory for it. Memory must be
// null on entry, because the failure path frees whatever it holds. On failure nothing stays
// allocated and both handles are null, so callers can test the image handle to see whether there
// is anything to destroy.
bool AllocateImage(CVkGraphics& backend, const VkImageCreateInfo& info, VkImage& image, VkDeviceMemory& memory)
{
    VkDevice device = backend.Device();
    if (vkCreateImage(device, &info, nullptr, &image) != VK_SUCCESS) {
        image = VK_NULL_HANDLE;
        return false;
    }
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(device, image, &requirements);
    VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = backend.FindMemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // UINT32_MAX means that no memory type suits the image. The checks run left to right, so
    // allocation is tried only with a valid type and binding only with real memory.
    if (allocate.memoryTypeIndex == UINT32_MAX || vkAllocateMemory(device, &allocate, nullptr, &memory) != VK_SUCCESS ||
        vkBindImageMemory(device, image, memory, 0) != VK_SUCCESS) {
        vkDestroyImage(device, image, nullptr);
        if (memory != VK_NULL_HANDLE) {
            vkFreeMemory(device, memory, nullptr);
        }
        image = VK_NULL_HANDLE;
        memory = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

}  // namespace

// Records a whole batch in one call, so several textures can change layout at a single
// synchronisation point. An empty batch records nothing.
void RecordBarriers(VkCommandBuffer list, const std::vector<VkImageMemoryBarrier2>& barriers)
{
    if (barriers.empty()) {
        return;
    }
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.imageMemoryBarrierCount = static_cast<uint32_t>(barriers.size());
    dependency.pImageMemoryBarriers = barriers.data();
    vkCmdPipelineBarrier2(list, &dependency);
}

// Reads a DDS file, creates its image and records the upload into the list, which must be
// recording outside a rendering pass. On Ok the caller owns the image, its memory and the staging
// buffer, and must keep the buffer until the list has run on the device. The image is then left in
// the transfer-destination layout, which the caller has to note for its next barrier.
DdsResult LoadDDSTexture(CVkGraphics& backend, VkCommandBuffer list, const std::string& path, VkDdsImage& out,
                         VkGpuBuffer& staging)
{
    out = VkDdsImage{};
    if (!backend.HasDevice() || list == VK_NULL_HANDLE) {
        return DdsResult::Pointer;
    }
    std::vector<uint8_t> data;
    DdsHeader header;
    uint64_t pixelOffset = 0;
    uint64_t pixelBytes = 0;
    DdsResult result = ReadDDSFile(path, data, header, pixelOffset, pixelBytes);
    if (result != DdsResult::Ok) {
        return result;
    }
    // The device knows a format when Vulkan has it and can sample it; otherwise the query fails.
    const DdsPlaneQuery planes = [&backend](uint32_t dxgi) -> uint32_t {
        // Zero planes is the answer for an unknown format, so DescribeDDSTexture learns of formats
        // this device cannot sample before any image is made.
        const VkFormat format = ToVkFormat(FromDXGIFormat(dxgi));
        if (format == VK_FORMAT_UNDEFINED || !Supports(backend, format, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT)) {
            return 0;
        }
        return PlaneCount(dxgi);
    };
    DdsTextureDesc& desc = out.desc;
    result = DescribeDDSTexture(header, pixelBytes, planes, desc);
    if (result != DdsResult::Ok) {
        return result;
    }
    out.format = ToVkFormat(FromDXGIFormat(desc.format));
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = desc.dimension == kDdsTexture1D   ? VK_IMAGE_TYPE_1D
                     : desc.dimension == kDdsTexture3D ? VK_IMAGE_TYPE_3D
                                                       : VK_IMAGE_TYPE_2D;
    // The array size of a cube already counts single faces, six to a cube, so it goes into the
    // layer count below without a multiplication.
    info.flags = desc.cube ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
    info.format = out.format;
    info.extent = {desc.width, desc.height, desc.dimension == kDdsTexture3D ? desc.depth : 1};
    info.mipLevels = desc.mipCount;
    info.arrayLayers = desc.dimension == kDdsTexture3D ? 1 : desc.arraySize;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // Being able to sample a format says nothing about sizes, so the exact combination of type,
    // usage and flags is asked for its limits. This happens before anything is allocated, so
    // returning here leaves nothing to free.
    VkImageFormatProperties limits;
    if (vkGetPhysicalDeviceImageFormatProperties(backend.PhysicalDevice(), info.format, info.imageType, info.tiling,
                                                 info.usage, info.flags, &limits) != VK_SUCCESS ||
        info.extent.width > limits.maxExtent.width || info.extent.height > limits.maxExtent.height ||
        info.extent.depth > limits.maxExtent.depth || info.mipLevels > limits.maxMipLevels ||
        info.arrayLayers > limits.maxArrayLayers) {
        desc.subresources.clear();
        return DdsResult::InvalidArg;
    }
    // The end of the last subresource is the size of the whole upload. With a last offset of 80, a
    // slice pitch of 4 and a depth of 1, that is 84 bytes. This needs at least one subresource,
    // and the last one must also lie last in the data.
    const uint64_t used = desc.subresources.back().offset + desc.subresources.back().slicePitch *
                                                                desc.subresources.back().depth;
    void* mapped = nullptr;
    // The three steps run in order and stop at the first failure. AllocateImage leaves a null
    // handle when it fails, so the cleanup destroys the image only if a later step was the one
    // that failed.
    if (!AllocateImage(backend, info, out.image, out.memory) ||
        !CreateRawBuffer(backend, used, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                         VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, staging) ||
        vkMapMemory(backend.Device(), staging.memory, 0, used, 0, &mapped) != VK_SUCCESS) {
        staging.Destroy(backend.Device());
        if (out.image != VK_NULL_HANDLE) {
            vkDestroyImage(backend.Device(), out.image, nullptr);
            vkFreeMemory(backend.Device(), out.memory, nullptr);
        }
        out = VkDdsImage{};
        return DdsResult::OutOfMemory;
    }
    // The layout never runs past the pixel data, so this copy stays inside the file's bytes.
    std::memcpy(mapped, data.data() + pixelOffset, used);
    vkUnmapMemory(backend.Device(), staging.memory);

    // A buffer copy may name only one of depth and stencil, so the stencil bit is taken out.
    // Colour formats are unaffected.
    const VkImageAspectFlags aspects = AspectsOf(out.format) & ~VK_IMAGE_ASPECT_STENCIL_BIT;
    // The new image holds nothing worth keeping, so it starts from the undefined layout. The
    // change must be recorded ahead of the copy, which needs the destination layout.
    RecordTransition(list, out.image, aspects, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    const uint32_t layers = desc.dimension == kDdsTexture3D ? 1 : desc.arraySize;
    std::vector<VkBufferImageCopy> regions;
    for (size_t i = 0; i < desc.subresources.size(); ++i) {
        const DdsSubresource& sub = desc.subresources[i];
        // Zeroed row length and image height tell Vulkan that the rows are tightly packed to the
        // extent given below.
        VkBufferImageCopy region{};
        region.bufferOffset = sub.offset;
        // Subresources come as all mips of layer 0, then all mips of layer 1, and so on. With 4
        // mips and 2 layers, index 6 is mip 6 % 4 = 2 of layer 6 / 4 = 1. A 3D texture has a
        // single layer, so its layer is always 0 and the depth is in the extent.
        region.imageSubresource = {aspects, static_cast<uint32_t>(i % desc.mipCount),
                                   static_cast<uint32_t>((i / desc.mipCount) % layers), 1};
        region.imageExtent = {sub.width, sub.height, sub.depth};
        regions.push_back(region);
    }
    vkCmdCopyBufferToImage(list, staging.buffer, out.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                           static_cast<uint32_t>(regions.size()), regions.data());
    return DdsResult::Ok;
}

// Goes by the format the image was really made with, which for a depth target may differ from the
// one requested.
VkImageAspectFlags CVkTexture::Aspects() const
{
    return AspectsOf(m_format);
}

// Records the change at once into the backend's list, so it must not be called inside a rendering
// pass. Asking for the current layout records nothing. m_layout changes at recording time, so
// calls have to be made in the order in which the device will run them.
void CVkTexture::Transition(VkImageLayout to)
{
    if (m_image == VK_NULL_HANDLE || m_backend == nullptr || m_backend->CommandList() == VK_NULL_HANDLE ||
        m_layout == to) {
        return;
    }
    RecordTransition(m_backend->CommandList(), m_image, Aspects(), m_layout, to);
    m_layout = to;
}

// Like Transition, but leaves the recording to the caller. m_layout already holds the new layout
// on return, so the batch must go through RecordBarriers before the image is used; a dropped batch
// would leave the tracked layout wrong. A second request for the same layout in one batch adds
// nothing.
void CVkTexture::AppendTransition(VkImageLayout to, std::vector<VkImageMemoryBarrier2>& barriers)
{
    if (m_image == VK_NULL_HANDLE || m_layout == to) {
        return;
    }
    barriers.push_back(LayoutBarrier(m_image, Aspects(), m_layout, to));
    m_layout = to;
}

void CVkTexture::TransitionToTarget(std::vector<VkImageMemoryBarrier2>& barriers)
{
    AppendTransition(m_writeState, barriers);
}

// The same m_readState is written into the descriptor by Load and given to BindImage by Bind. The
// image has to be in exactly that layout when a shader reads it.
void CVkTexture::TransitionToShaderResource(std::vector<VkImageMemoryBarrier2>& barriers)
{
    AppendTransition(m_readState, barriers);
}

// Takes format, mip count and layer count from the creation info, so that later barriers and views
// describe the image as it was made. It relies on Release having cleared m_memory, as
// AllocateImage needs.
bool CVkTexture::MakeImage(const VkImageCreateInfo& info)
{
    m_format = info.format;
    m_mipCount = info.mipLevels;
    m_arrayLayers = info.arrayLayers;
    return AllocateImage(*m_backend, info, m_image, m_memory);
}

// Everything about size, format and shape comes from the file and overwrites what the members
// held. If loading fails, the reason stays in m_loadResult and the image handles stay as Release
// left them.
bool CVkTexture::InitFromFile()
{
    VkDdsImage loaded;
    m_loadResult = LoadDDSTexture(*m_backend, m_backend->CommandList(), Util::WideToUtf8(m_path), loaded, m_upload);
    if (m_loadResult != DdsResult::Ok) {
        DebugLog(kLogWarning, kLogChannelGeneral, "Texture %s not loaded: %s", Util::WideToUtf8(m_path).c_str(),
                 DdsResultName(m_loadResult));
        return false;
    }
    const DdsTextureDesc& desc = loaded.desc;
    // From here on the image and its memory belong to this object, and Release destroys them.
    m_image = loaded.image;
    m_memory = loaded.memory;
    m_format = loaded.format;
    m_mipCount = desc.mipCount;
    m_arrayLayers = desc.dimension == kDdsTexture3D ? 1 : desc.arraySize;
    // The loader recorded the layout change itself, so the tracked value is set by hand. Otherwise
    // the next barrier would start from the undefined layout and could discard the uploaded
    // pixels.
    m_layout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    m_width = desc.width;
    m_height = desc.height;
    m_cube = desc.cube ? 1 : 0;
    if (desc.cube) {
        // m_layers counts cubes while m_arrayLayers counts faces. An array size of 6 gives one
        // cube and a plain cube view; 12 gives two and a cube-array view, whose range in Load
        // still spans all 12 faces.
        m_layers = static_cast<uint16_t>(desc.arraySize / 6);
        m_viewDimension = m_layers < 2 ? VK_IMAGE_VIEW_TYPE_CUBE : VK_IMAGE_VIEW_TYPE_CUBE_ARRAY;
    } else if (desc.dimension == kDdsTexture3D) {
        // For a 3D texture m_layers holds the depth, while m_arrayLayers stays 1.
        m_layers = static_cast<uint16_t>(desc.depth);
        m_viewDimension = VK_IMAGE_VIEW_TYPE_3D;
    } else {
        m_layers = static_cast<uint16_t>(desc.arraySize);
        if (desc.dimension == kDdsTexture1D) {
            m_viewDimension = desc.arraySize > 1 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
        } else {
            m_viewDimension = desc.arraySize > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
        }
    }
    m_resourceFormat = FromDXGIFormat(desc.format);
    m_viewFormat = m_resourceFormat;
    return true;
}

// Makes an image of a single mip and fills its first layer or depth slice from m_pixels; the copy
// does not touch further layers. The pixels need to stay valid only during this call, as they are
// copied into the staging buffer at once.
bool CVkTexture::InitFromPixels()
{
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = m_kind == kTexture1D ? VK_IMAGE_TYPE_1D : m_kind == kTexture3D ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
    info.format = ToVkFormat(m_resourceFormat);
    // m_layers is the depth of a 3D texture and the layer count of the others. Height is forced to
    // 1 for a 1D texture, as Vulkan demands, whatever m_height holds.
    info.extent = {m_width, m_kind == kTexture1D ? 1 : m_height, m_kind == kTexture3D ? m_layers : 1u};
    info.mipLevels = 1;
    info.arrayLayers = m_kind == kTexture3D ? 1 : std::max<uint32_t>(m_layers, 1);
    info.flags = m_kind == kTextureCube ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
    if (m_kind == kTextureCube) {
        // Here m_layers counts cubes, so it is turned into faces: 2 cubes make 12 layers, and a
        // count of 0 is first raised to 1 and makes 6.
        info.arrayLayers *= 6;
    }
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // MakeImage comes last in the test, so nothing is created for an unknown format or an empty
    // size.
    if (info.format == VK_FORMAT_UNDEFINED || m_width == 0 || info.extent.height == 0 || !MakeImage(info)) {
        return false;
    }
    // One subresource, as the pixels are given: rows of stride × width bytes.
    const VkDeviceSize rowPitch = VkDeviceSize{m_pixelStride} * m_width;
    const VkDeviceSize bytes = rowPitch * info.extent.height;
    void* mapped = nullptr;
    if (!CreateRawBuffer(*m_backend, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                         VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, m_upload) ||
        vkMapMemory(m_backend->Device(), m_upload.memory, 0, bytes, 0, &mapped) != VK_SUCCESS) {
        m_upload.Destroy(m_backend->Device());
        return false;
    }
    std::memcpy(mapped, m_pixels, bytes);
    vkUnmapMemory(m_backend->Device(), m_upload.memory);
    m_backend->SetDebugName(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(m_upload.buffer), "DX12 Upload Texture");
    // Release reset the tracked layout to undefined, so this records a real barrier and puts the
    // image in the layout the copy below names.
    Transition(VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkBufferImageCopy region{};
    region.imageSubresource = {Aspects(), 0, 0, 1};
    region.imageExtent = {m_width, info.extent.height, 1};
    vkCmdCopyBufferToImage(m_backend->CommandList(), m_upload.buffer, m_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                           1, &region);
    // The view type has to agree with the layer count: a single cube or layer gets the plain type,
    // several get the array type.
    m_viewDimension = m_kind == kTexture1D   ? (m_layers > 1 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D)
                      : m_kind == kTexture3D ? VK_IMAGE_VIEW_TYPE_3D
                      : m_kind == kTextureCube
                          ? (m_layers < 2 ? VK_IMAGE_VIEW_TYPE_CUBE : VK_IMAGE_VIEW_TYPE_CUBE_ARRAY)
                          : (m_layers > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D);
    return true;
}

// Makes a single-mip 2D image, or a 2D array, to draw into and then sample. Its contents are
// undefined until something is drawn or cleared, since the first transition starts from the
// undefined layout.
bool CVkTexture::InitTarget()
{
    const bool depth = m_kind == kTextureDepthTarget;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    // The clear format, when given, takes precedence over the resource format for the image
    // itself. The view may still use another format through m_viewFormat.
    info.format = ToVkFormat(m_clearFormat != kFormatUnknown ? m_clearFormat : m_resourceFormat);
    if (depth && !Supports(*m_backend, info.format, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)) {
        // Not every device draws into 24-bit depth; the 32-bit form with stencil keeps both parts.
        info.format = HasStencil(info.format) ? VK_FORMAT_D32_SFLOAT_S8_UINT : VK_FORMAT_D32_SFLOAT;
    }
    info.extent = {m_width, m_height, 1};
    info.mipLevels = 1;
    info.arrayLayers = std::max<uint32_t>(m_layers, 1);
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                 (depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    // Vulkan allows a view in another format only on an image made with this flag. Depth targets
    // do not need it, because Load views them in the image's own format.
    if (ToVkFormat(m_viewFormat) != info.format && !depth) {
        info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
    }
    // A target read through an unordered-access view is a storage image, read in the general layout.
    const bool storage = m_unorderedAccess != 0 && !depth;
    info.usage |= storage ? VK_IMAGE_USAGE_STORAGE_BIT : 0;
    if (info.format == VK_FORMAT_UNDEFINED || !MakeImage(info)) {
        return false;
    }
    // These two layouts are what the target moves between when it is drawn to and when it is read.
    // They must be set before the Transition below and before Load copies the read layout into the
    // descriptor.
    m_writeState = depth ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    m_readState = depth     ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                  : storage ? VK_IMAGE_LAYOUT_GENERAL
                            : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    Transition(m_writeState);
    m_viewDimension = info.arrayLayers > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    return true;
}

// Makes the texture, or makes it again, from the first source present: the path, then the pixels,
// then the target kinds. Any other combination makes nothing. Without a device or an open command
// list it returns before Release, so an image made earlier is not destroyed. Release destroys the
// old objects at once, so the device must no longer be using them.
void CVkTexture::Init()
{
    m_backend = dynamic_cast<CVkGraphics*>(App::CServiceLocator::Get().m_graphics);
    if (m_backend == nullptr || !m_backend->HasDevice() || m_backend->CommandList() == VK_NULL_HANDLE) {
        return;
    }
    Release();
    // Release cleared the backend pointer, so it has to be fetched again before it is used.
    m_backend = dynamic_cast<CVkGraphics*>(App::CServiceLocator::Get().m_graphics);
    // The layout changes and copies below may not be recorded inside a pass. A target remade mid-frame (a post
    // effect whose settings changed) comes while one is in progress: it is ended for them and begun again after.
    const bool resume = m_backend->SuspendRendering();
    bool made = false;
    if (!m_path.empty()) {
        made = InitFromFile();
    } else if (m_pixels != nullptr) {
        made = InitFromPixels();
    } else if (m_kind == kTextureColourTarget || m_kind == kTextureDepthTarget) {
        made = InitTarget();
    }
    // Without it the program goes on without this texture.
    if (made) {
        m_backend->SetDebugName(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<uint64_t>(m_image), "DX12 Texture");
        if (m_hasView != 0) {
            // A texture with a view is left ready for reading. One without keeps the layout its
            // creation path ended in.
            Transition(m_readState);
            // Only reserves here; Load takes the actual slot. A texture made again still has its
            // slot, so it must not reserve a second one.
            if (m_viewWanted != 0 && m_slot == kUnassigned) {
                m_backend->Heap(kHeapShaderResourceViews).Reserve();
            }
        }
    }
    // Done whether or not the texture was made, so the interrupted pass goes on in either case.
    if (resume) {
        m_backend->ResumeRendering();
    }
}

// Second half of the creation, to be run once the device has finished the copy recorded by Init.
// It may be called again: an existing view and slot are kept, and the descriptor is simply written
// anew.
void CVkTexture::Load()
{
    if (m_backend == nullptr || m_image == VK_NULL_HANDLE) {
        return;
    }
    if (m_hasView != 0) {
        if (m_view == VK_NULL_HANDLE) {
            VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
            info.image = m_image;
            info.viewType = m_viewDimension;
            const VkFormat viewFormat = ToVkFormat(m_viewFormat);
            // A depth image is viewed in the format it was made with, because InitTarget may have
            // replaced the requested one. The same fallback serves a view format that Vulkan does
            // not have.
            info.format = IsDepthFormat(m_format) || viewFormat == VK_FORMAT_UNDEFINED ? m_format : viewFormat;
            // A depth target is read through its depth part.
            info.subresourceRange = {IsDepthFormat(m_format) ? VkImageAspectFlags{VK_IMAGE_ASPECT_DEPTH_BIT} : Aspects(),
                                     0, m_mipCount, 0, m_arrayLayers};
            if (vkCreateImageView(m_backend->Device(), &info, nullptr, &m_view) != VK_SUCCESS) {
                m_view = VK_NULL_HANDLE;
            }
        }
        if (m_viewWanted != 0) {
            CVkDescriptorHeap& heap = m_backend->Heap(kHeapShaderResourceViews);
            // A slot is taken only the first time. A texture made again writes its new view into
            // the old slot, so anything that kept the slot number finds the new image.
            if (m_slot == kUnassigned) {
                m_slot = heap.Take();
            }
            if (DescriptorSlot* slot = heap.Slot(m_slot); slot != nullptr) {
                slot->type = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
                slot->image = VkDescriptorImageInfo{VK_NULL_HANDLE, m_view, m_readState};
            }
        }
    }
    // Runs even for a texture without a view. The recorded copy reads from this buffer, which is
    // why the device has to be done with it by now.
    m_upload.Destroy(m_backend->Device());
}

// Uses up one root parameter for each texture that has a view: with an index of 3 it binds
// parameter 3 and leaves 4 for the next. Textures without a view use none, so the order of the
// Bind calls must match the order of the parameters in the root signature.
void CVkTexture::Bind(uint32_t* pRootIndex)
{
    if (m_hasView == 0) {
        return;
    }
    // Advanced before the backend test, so a texture that was never made still takes its place and
    // those after it keep their numbers.
    const uint32_t parameter = (*pRootIndex)++;
    if (m_backend == nullptr) {
        return;
    }
    // With a slot, the parameter is bound as a table from the heap. Otherwise the view is bound
    // directly with its read layout.
    if (m_viewWanted != 0) {
        CVkRootSignature::BindTable(m_backend->CommandList(), parameter, m_backend->Heap(kHeapShaderResourceViews),
                                    m_slot);
    } else {
        CVkRootSignature::BindImage(m_backend->CommandList(), parameter, m_view, m_readState);
    }
}

// Destroys the view before its image and the image before its memory, since each depends on the
// next. The device must have finished using them all. A second call destroys nothing, because the
// backend pointer is null by then.
void CVkTexture::Release()
{
    if (m_backend != nullptr && m_backend->HasDevice()) {
        VkDevice device = m_backend->Device();
        m_upload.Destroy(device);
        if (m_view != VK_NULL_HANDLE) {
            vkDestroyImageView(device, m_view, nullptr);
        }
        if (m_image != VK_NULL_HANDLE) {
            vkDestroyImage(device, m_image, nullptr);
        }
        if (m_memory != VK_NULL_HANDLE) {
            vkFreeMemory(device, m_memory, nullptr);
        }
    }
    m_view = VK_NULL_HANDLE;
    m_image = VK_NULL_HANDLE;
    m_memory = VK_NULL_HANDLE;
    // The next image starts without contents, so the tracked layout must go back to undefined, or
    // its first barrier would name a layout the new image was never in.
    m_layout = VK_IMAGE_LAYOUT_UNDEFINED;
    m_backend = nullptr;  // the slot stays assigned, so a texture made again writes its view there
}

}  // namespace Graphics
