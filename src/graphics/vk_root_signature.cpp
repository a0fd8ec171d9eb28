/*
 * Turns a shader's register ranges into a Vulkan pipeline layout and feeds its bindings while
 * drawing. BuildRootParameters flattens the ranges into a numbered parameter list, and Create
 * merges that list into one descriptor set layout, a push-constant range and the samplers.
 * MakeCurrent selects the signature that the Bind calls work on; they look up a parameter by its
 * number, check that its kind fits and pass a single write to PushWrite. Parameter numbers
 * therefore depend on the order in which BuildRootParameters adds them. Bind calls with no current
 * signature or an unknown number do nothing.
 */
#include "graphics/vk_root_signature.h"

#include <algorithm>
#include <map>

#include "core/debug_log.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_shader_compiler.h"
#include "graphics/vk_uniform_ring.h"

namespace Graphics {

namespace {

// The one signature the Bind functions read, shared by all of them. It is a plain pointer without
// ownership, so Release clears it when it names the object being released.
const CVkRootSignature* s_current = nullptr;

constexpr uint8_t kStageOrder[5] = {1, 2, 4, 8, 16};  // vertex, hull, domain, geometry, pixel

// One parameter for an all-stage mask, else one per stage bit in stage order.
template <typename Make>
void ForEachVisibility(uint8_t stageMask, Make make)
{
    // A mask of 17 is not all stages, so it yields two calls, first for vertex (1) and then for
    // pixel (16). A mask of 0 yields none, and such a range gets no parameter.
    if ((stageMask & kStageMaskAll) == kStageMaskAll) {
        make(kStageMaskAll);
        return;
    }
    for (uint8_t stage : kStageOrder) {
        if ((stageMask & stage) != 0) {
            make(stage);
        }
    }
}

VkDescriptorType DescriptorTypeOf(RootParameterKind kind)
{
    switch (kind) {
    case kParamUnorderedTable: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case kParamTextureTable: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case kParamStorageImageTable: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    // Constant tables and ring constants both end up as uniform buffers. Push constants do not get
    // this far, as Create handles them before asking for a type.
    default: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    }
}

VkFilter MinMagFilter(uint32_t bits, bool mag)
{
    // Codes 0-7 spell MIN, MAG, MIP as bits 2, 1, 0 (1 = linear).
    return ((bits >> (mag ? 1 : 2)) & 1) != 0 ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
}

VkSamplerAddressMode AddressMode(uint32_t code)
{
    switch (code) {
    case 1: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case 2: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case 3: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    case 4: return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
    // Code 0 and any unknown code repeat.
    default: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    }
}

}  // namespace

// Hull and domain are Vulkan's tessellation control and evaluation stages, and pixel is its
// fragment stage. Mask 17 becomes vertex plus fragment; an empty mask gives no flags, which Create
// relies on when it gathers stages with |=.
VkShaderStageFlags ToVkStages(uint8_t stageMask)
{
    VkShaderStageFlags flags = 0;
    if ((stageMask & 1) != 0) flags |= VK_SHADER_STAGE_VERTEX_BIT;
    if ((stageMask & 2) != 0) flags |= VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT;
    if ((stageMask & 4) != 0) flags |= VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT;
    if ((stageMask & 8) != 0) flags |= VK_SHADER_STAGE_GEOMETRY_BIT;
    if ((stageMask & 16) != 0) flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
    return flags;
}

VkSamplerCreateInfo ToVkSampler(const ShaderSampler& sampler, bool anisotropyAvailable, float maxAnisotropy)
{
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    // Codes above 35 fall back to 0, nearest filtering throughout. Code 14 gives 14 % 9 = 5,
    // binary 101: linear minification, nearest magnification, linear between mips. Codes 8, 17, 26
    // and 35 give 8, the anisotropic case.
    const uint32_t code = sampler.filter <= 35 ? sampler.filter : 0;
    const uint32_t base = code % 9;  // the same nine filters in each of the four groups
    if (base == 8) {
        info.minFilter = VK_FILTER_LINEAR;
        info.magFilter = VK_FILTER_LINEAR;
        info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
        info.anisotropyEnable = anisotropyAvailable ? VK_TRUE : VK_FALSE;
        // The upper bound is raised to at least 1 because std::clamp needs its low bound not to
        // exceed its high one. Without the device feature the sampler stays trilinear and this
        // value is ignored.
        info.maxAnisotropy = std::clamp(static_cast<float>(sampler.maxAnisotropy), 1.0f, std::max(maxAnisotropy, 1.0f));
    } else {
        info.minFilter = MinMagFilter(base, false);
        info.magFilter = MinMagFilter(base, true);
        info.mipmapMode = (base & 1) != 0 ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
        info.maxAnisotropy = 1.0f;
    }
    // Comparison only acts in depth-comparing samples; plain samples through a comparison sampler read the texture
    // as they would through the same filter without it, which is what the game's shaders expect.
    info.compareEnable = VK_FALSE;
    info.compareOp = VK_COMPARE_OP_NEVER;
    info.addressModeU = info.addressModeV = info.addressModeW = AddressMode(sampler.address);
    info.mipLodBias = sampler.mipLodBias;
    info.minLod = sampler.minLod;
    info.maxLod = std::min(sampler.maxLod, VK_LOD_CLAMP_NONE);
    // Only address code 3, clamp to border, ever shows this colour.
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    return info;
}

// Lists constants first, then unordered ranges, then textures, and adds one entry per visibility.
// Callers bind by position in this list: an all-stage constant range is parameter 0, an unordered
// range for vertex and pixel takes 1 and 2, and the first texture range is 3. Changing the order
// or the splitting renumbers the parameters. Samplers go into their own list and take no number.
void BuildRootParameters(const RootSignatureDesc& desc, std::vector<RootParameter>& parameters,
                         std::vector<StaticSampler>& samplers)
{
    parameters.clear();
    samplers.clear();
    bool pushBlockTaken = false;
    for (uint32_t i = 0; i < desc.constantCount; ++i) {
        const ShaderConstantRange& range = desc.constants[i];
        // An empty range gets no parameter and so uses up no number. It also means a table's count
        // is at least 1, which Vulkan requires of a descriptor write.
        if (range.count == 0) {
            continue;
        }
        RootParameter parameter;
        parameter.binding = kBindingShiftConstants + range.reg;
        parameter.count = range.count;
        parameter.space = range.space;
        if (range.kind == kRangeRootConstants) {
            parameter.byteSize = range.byteSize;
            parameter.space = 0;  // root constants always live in space 0
            parameter.count = 1;
            // Sizes are rounded up to whole 4-byte words, so 13 bytes count as 16. The first block
            // that fits becomes the push constants; a later one, or one too large, goes through
            // the uniform ring. There can be only one because BindConstants writes at offset 0.
            const bool fits = (range.byteSize + 3) / 4 * 4 <= kMaxPushConstantBytes;
            parameter.kind = fits && !pushBlockTaken ? kParamPushConstants : kParamRingConstants;
            pushBlockTaken = pushBlockTaken || parameter.kind == kParamPushConstants;
        }
        // The kind is settled before the split, so all the stages of one range share it. Only the
        // visibility differs between the copies.
        ForEachVisibility(range.stageMask, [&](uint8_t visibility) {
            parameter.visibility = visibility;
            parameters.push_back(parameter);
        });
    }
    for (uint32_t i = 0; i < desc.unorderedCount; ++i) {
        const ShaderUAVRange& range = desc.unordered[i];
        if (range.count == 0) {
            continue;
        }
        RootParameter parameter{kParamUnorderedTable, kStageMaskAll, kBindingShiftUnordered + range.reg, range.count,
                                0, range.space};
        ForEachVisibility(range.stageMask, [&](uint8_t visibility) {
            parameter.visibility = visibility;
            parameters.push_back(parameter);
        });
    }
    for (uint32_t i = 0; i < desc.textureCount; ++i) {
        const ShaderTextureRange& range = desc.textures[i];
        if (range.count == 0) {
            continue;
        }
        // A texture read through an unordered-access view is a storage image at its unordered-access register.
        const bool storage = range.unordered != 0;
        RootParameter parameter{storage ? kParamStorageImageTable : kParamTextureTable, kStageMaskAll,
                                (storage ? kBindingShiftUnordered : kBindingShiftTextures) + range.reg, range.count, 0,
                                range.space};
        ForEachVisibility(range.stageMask, [&](uint8_t visibility) {
            parameter.visibility = visibility;
            parameters.push_back(parameter);
        });
    }
    for (uint32_t i = 0; i < desc.samplerCount; ++i) {
        const ShaderSampler& sampler = desc.samplers[i];
        if (sampler.count == 0) {
            continue;
        }
        ForEachVisibility(sampler.stageMask, [&](uint8_t visibility) {
            // The entry keeps a pointer to the sampler in desc, so that array must stay alive
            // while Create reads it.
            samplers.push_back(StaticSampler{visibility, kBindingShiftSamplers + sampler.reg, sampler.count, &sampler});
        });
    }
}

// Builds the layout from scratch, dropping whatever an earlier Create made. The parameter lists
// are filled even when there is no device, although the result is then false. After a failed
// Vulkan call the objects made so far stay in the members until Release destroys them.
bool CVkRootSignature::Create(CVkGraphics* pBackend, const RootSignatureDesc& desc)
{
    Release();
    m_backend = pBackend;
    BuildRootParameters(desc, m_parameters, m_staticSamplers);
    if (m_backend == nullptr || !m_backend->HasDevice()) {
        return false;
    }
    VkDevice device = m_backend->Device();
    // This is an extension entry point and may come back null, in which case PushWrite records
    // nothing.
    m_pushDescriptorSet =
        reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(vkGetDeviceProcAddr(device, "vkCmdPushDescriptorSetKHR"));

    VkPhysicalDeviceFeatures features;
    vkGetPhysicalDeviceFeatures(m_backend->PhysicalDevice(), &features);
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(m_backend->PhysicalDevice(), &properties);

    // Bindings by number; a range split per stage shares its binding, seen by the union of its stages.
    std::map<uint32_t, VkDescriptorSetLayoutBinding> bindings;
    uint32_t pushBytes = 0;
    for (const RootParameter& parameter : m_parameters) {
        if (parameter.space != 0) {
            DebugLog(kLogWarning, kLogChannelGeneral, "A shader range in register space %u is not bound",
                     parameter.space);
            // The parameter gets no place in the layout but stays in m_parameters, so the numbers
            // of those after it do not shift.
            continue;
        }
        if (parameter.kind == kParamPushConstants) {
            // Push constants use no descriptor. The stages of a split block are gathered into one
            // mask, and the largest rounded size becomes the length of the range.
            m_pushStages |= ToVkStages(parameter.visibility);
            pushBytes = std::max(pushBytes, (parameter.byteSize + 3) / 4 * 4);
            continue;
        }
        // A new map entry starts zeroed, so the maximum and the |= below work for the first
        // parameter of a binding as well as for later ones.
        VkDescriptorSetLayoutBinding& binding = bindings[parameter.binding];
        binding.binding = parameter.binding;
        binding.descriptorType = DescriptorTypeOf(parameter.kind);
        binding.descriptorCount = std::max(binding.descriptorCount, parameter.count);
        binding.stageFlags |= ToVkStages(parameter.visibility);
    }
    for (const StaticSampler& sampler : m_staticSamplers) {
        const VkSamplerCreateInfo info =
            ToVkSampler(*sampler.desc, features.samplerAnisotropy == VK_TRUE, properties.limits.maxSamplerAnisotropy);
        VkSampler handle = VK_NULL_HANDLE;
        if (vkCreateSampler(device, &info, nullptr, &handle) != VK_SUCCESS) {
            continue;
        }
        m_samplers.push_back(handle);
        VkDescriptorSetLayoutBinding& binding = bindings[sampler.binding];
        binding.binding = sampler.binding;
        binding.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
        binding.descriptorCount = sampler.count;
        binding.stageFlags |= ToVkStages(sampler.visibility);
    }
    // The static samplers are made once with the signature and written into the set each time a pipeline with
    // this layout is bound: lavapipe loses immutable samplers of push-descriptor layouts.
    size_t samplerIndex = 0;
    for (const StaticSampler& sampler : m_staticSamplers) {
        if (samplerIndex >= m_samplers.size()) {
            break;
        }
        // Each array repeats one handle for the whole register range, so a sampler with count 3
        // fills three descriptors. Only the sampler field matters for this descriptor type; the
        // view and layout are ignored.
        m_samplerArrays.emplace_back(sampler.count,
                                     VkDescriptorImageInfo{m_samplers[samplerIndex++], VK_NULL_HANDLE,
                                                           VK_IMAGE_LAYOUT_UNDEFINED});
    }
    std::vector<VkDescriptorSetLayoutBinding> list;
    // The map hands the bindings over in rising number. The list has to outlive the create call
    // below, which reads it through a pointer.
    for (const auto& [number, binding] : bindings) {
        list.push_back(binding);
    }
    VkDescriptorSetLayoutCreateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    // vkCmdPushDescriptorSetKHR may only be used with a set layout made with this flag.
    setInfo.flags = m_backend->HasPushDescriptors() ? VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR : 0;
    setInfo.bindingCount = static_cast<uint32_t>(list.size());
    setInfo.pBindings = list.data();
    if (vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &m_setLayout) != VK_SUCCESS) {
        m_setLayout = VK_NULL_HANDLE;
        return false;
    }
    VkPushConstantRange push{m_pushStages, 0, pushBytes};
    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &m_setLayout;
    // Vulkan does not allow a push range of size zero, so a signature without push constants
    // declares none.
    layoutInfo.pushConstantRangeCount = pushBytes > 0 ? 1 : 0;
    layoutInfo.pPushConstantRanges = &push;
    if (vkCreatePipelineLayout(device, &layoutInfo, nullptr, &m_layout) != VK_SUCCESS) {
        m_layout = VK_NULL_HANDLE;
        return false;
    }
    m_backend->SetDebugName(VK_OBJECT_TYPE_PIPELINE_LAYOUT, reinterpret_cast<uint64_t>(m_layout),
                            "DX12 Root Signature");
    return true;
}

// Destroys the Vulkan objects while the device still exists and otherwise just forgets the
// handles. Every member is reset, m_pushStages included, because Create adds stages to it with |=
// and would inherit the old ones. The GPU must be done with the objects.
void CVkRootSignature::Release()
{
    if (s_current == this) {
        s_current = nullptr;
    }
    if (m_backend != nullptr && m_backend->HasDevice()) {
        VkDevice device = m_backend->Device();
        if (m_layout != VK_NULL_HANDLE) {
            vkDestroyPipelineLayout(device, m_layout, nullptr);
        }
        if (m_setLayout != VK_NULL_HANDLE) {
            vkDestroyDescriptorSetLayout(device, m_setLayout, nullptr);
        }
        for (VkSampler sampler : m_samplers) {
            vkDestroySampler(device, sampler, nullptr);
        }
    }
    m_layout = VK_NULL_HANDLE;
    m_setLayout = VK_NULL_HANDLE;
    m_samplers.clear();
    m_samplerArrays.clear();
    m_parameters.clear();
    m_staticSamplers.clear();
    m_pushStages = 0;
    m_backend = nullptr;
}

void CVkRootSignature::MakeCurrent() const
{
    s_current = this;
}

// Writes each static sampler into its binding of set 0. The sampler arrays belong to this object,
// so the pointers in the writes hold for the whole call.
void CVkRootSignature::PushSamplers(VkCommandBuffer list) const
{
    for (size_t i = 0; i < m_staticSamplers.size() && i < m_samplerArrays.size(); ++i) {
        VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        write.dstBinding = m_staticSamplers[i].binding;
        write.descriptorCount = static_cast<uint32_t>(m_samplerArrays[i].size());
        write.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
        write.pImageInfo = m_samplerArrays[i].data();
        PushWrite(list, write);
    }
}

const CVkRootSignature* CVkRootSignature::Current()
{
    return s_current;
}

// The single way to a descriptor push, always into set 0 of this signature's layout. A push
// changes only the binding it names and leaves the others in place. Vulkan reads the image and
// buffer infos while recording, so callers may point the write at locals. Lists other than the
// main one skip the comparison with bound state and are pushed every time.
void CVkRootSignature::PushWrite(VkCommandBuffer list, const VkWriteDescriptorSet& write) const
{
    if (m_pushDescriptorSet == nullptr || m_layout == VK_NULL_HANDLE || list == VK_NULL_HANDLE) {
        return;
    }
    // The main list leaves out a push that would change nothing.
    if (m_backend == nullptr || list != m_backend->CommandList() || m_backend->BoundState().PushDescriptors(write)) {
        m_pushDescriptorSet(list, VK_PIPELINE_BIND_POINT_GRAPHICS, m_layout, 0, 1, &write);
    }
}

// Binds a whole table or nothing: one missing slot or one null view or buffer in the range ends
// the call, and the binding keeps what it had. With count 4 and first slot 10, slots 10 to 13 all
// have to be filled.
void CVkRootSignature::BindTable(VkCommandBuffer list, uint32_t parameter, CVkDescriptorHeap& heap, uint32_t firstSlot)
{
    if (s_current == nullptr || parameter >= s_current->m_parameters.size()) {
        return;
    }
    const RootParameter& root = s_current->m_parameters[parameter];
    const bool imageTable = root.kind == kParamTextureTable || root.kind == kParamStorageImageTable;
    if (root.kind != kParamConstantTable && root.kind != kParamUnorderedTable && !imageTable) {
        return;
    }
    // A table of n descriptors covers n consecutive slots from the first, as a heap range would. The scratch lists
    // are kept from call to call: binds come by the thousand a frame.
    static thread_local std::vector<VkDescriptorImageInfo> images;
    static thread_local std::vector<VkDescriptorBufferInfo> buffers;
    images.clear();
    buffers.clear();
    for (uint32_t i = 0; i < root.count; ++i) {
        const DescriptorSlot* slot = heap.Slot(firstSlot + i);
        if (slot == nullptr) {
            return;
        }
        // Both lists are filled here, and the table's kind decides below which of them is checked
        // and handed over.
        images.push_back(slot->image);
        buffers.push_back(slot->buffer);
    }
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstBinding = root.binding;
    write.descriptorCount = root.count;
    write.descriptorType = DescriptorTypeOf(root.kind);
    if (imageTable) {
        for (VkDescriptorImageInfo& image : images) {
            if (image.imageView == VK_NULL_HANDLE) {
                return;
            }
        }
        write.pImageInfo = images.data();
    } else {
        for (VkDescriptorBufferInfo& buffer : buffers) {
            if (buffer.buffer == VK_NULL_HANDLE) {
                return;
            }
        }
        write.pBufferInfo = buffers.data();
    }
    s_current->PushWrite(list, write);
}

void CVkRootSignature::BindConstants(VkCommandBuffer list, uint32_t parameter, const void* data, uint32_t valueCount)
{
    if (s_current == nullptr || parameter >= s_current->m_parameters.size() || data == nullptr ||
        list == VK_NULL_HANDLE) {
        return;
    }
    const RootParameter& root = s_current->m_parameters[parameter];
    // Never more than the block holds, rounded up to whole words: for a block of 18 bytes, eight
    // values offer 32 bytes but only 20 are taken. The data must hold valueCount 4-byte values.
    const uint32_t bytes = std::min(valueCount * 4, (root.byteSize + 3) / 4 * 4);
    if (root.kind == kParamPushConstants) {
        if (bytes > 0 && s_current->m_layout != VK_NULL_HANDLE) {
            // The stages must be those of the whole range and not just this parameter's
            // visibility, since Vulkan wants every stage that shares the bytes named. Stages split
            // from one block thus see the same values.
            vkCmdPushConstants(list, s_current->m_layout, s_current->m_pushStages, 0, bytes, data);
        }
    } else if (root.kind == kParamRingConstants) {
        s_current->PushRingCopy(list, root.binding, data, bytes);
    }
}

void CVkRootSignature::BindUniformCopy(VkCommandBuffer list, uint32_t parameter, const void* data, uint32_t byteSize)
{
    if (s_current == nullptr || parameter >= s_current->m_parameters.size() || data == nullptr ||
        list == VK_NULL_HANDLE || byteSize == 0) {
        return;
    }
    const RootParameter& root = s_current->m_parameters[parameter];
    // Only constant tables are accepted; blocks of root constants go through BindConstants.
    if (root.kind == kParamConstantTable) {
        s_current->PushRingCopy(list, root.binding, data, byteSize);
    }
}

// Puts the data in the uniform ring and points the binding at the place it was given. When the
// ring has no room nothing is pushed, and the binding still refers to its earlier data.
void CVkRootSignature::PushRingCopy(VkCommandBuffer list, uint32_t binding, const void* data, uint32_t byteSize) const
{
    VkDescriptorBufferInfo info{};
    if (!CVkUniformRing::Get().Allocate(data, byteSize, info)) {
        return;
    }
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstBinding = binding;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    write.pBufferInfo = &info;
    PushWrite(list, write);
}

// Binds a view directly, without a heap slot. It writes only the first descriptor of the table,
// even where the range is longer. The layout given must be the one the image is in when the draw
// runs.
void CVkRootSignature::BindImage(VkCommandBuffer list, uint32_t parameter, VkImageView view, VkImageLayout layout)
{
    if (s_current == nullptr || parameter >= s_current->m_parameters.size() || view == VK_NULL_HANDLE) {
        return;
    }
    const RootParameter& root = s_current->m_parameters[parameter];
    if (root.kind != kParamTextureTable && root.kind != kParamStorageImageTable) {
        return;
    }
    // The sampler is left null because both accepted types are images alone; samplers have their
    // own bindings.
    const VkDescriptorImageInfo image{VK_NULL_HANDLE, view, layout};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstBinding = root.binding;
    write.descriptorCount = 1;
    write.descriptorType = DescriptorTypeOf(root.kind);
    write.pImageInfo = &image;
    s_current->PushWrite(list, write);
}

void CVkRootSignature::BindStorageBuffer(VkCommandBuffer list, uint32_t parameter, VkBuffer buffer, VkDeviceSize size)
{
    if (s_current == nullptr || parameter >= s_current->m_parameters.size() || buffer == VK_NULL_HANDLE) {
        return;
    }
    const RootParameter& root = s_current->m_parameters[parameter];
    // Unordered tables are the only kind laid out as storage buffers, and the type of a write has
    // to match its binding in the layout.
    if (root.kind != kParamUnorderedTable) {
        return;
    }
    // The range starts at the beginning of the buffer and covers size bytes, filling only the
    // table's first descriptor.
    VkDescriptorBufferInfo info{buffer, 0, size};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstBinding = root.binding;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    write.pBufferInfo = &info;
    s_current->PushWrite(list, write);
}

}  // namespace Graphics
