/*
 * Owns up to kMaxTargets colour textures and an optional depth texture, and runs the passes that
 * draw into them. Create allocates the textures and reserves descriptor room, SizeAndMake sets
 * their size and formats, and CreateViews loads them and puts an attachment view in each slot.
 * BeginRender then moves the targets to their attachment layouts and pushes formats and binding,
 * and EndRender undoes both in step, leaving the textures readable by shaders. Recreate repeats
 * the sizing and view steps on the same texture objects and slots.
 */
#include "graphics/vk_render_texture.h"

#include <cmath>
#include <vector>

#include "platform/service_locator.h"
#include "core/linear_arena.h"
#include "graphics/vk_format.h"
#include "graphics/vk_pass_formats.h"
#include "graphics/vk_texture.h"

namespace Graphics {

CVkRenderTexture* CVkRenderTexture::Allocate()
{
    return CLinearArena::Get().New<CVkRenderTexture>();
}

CVkRenderTexture::~CVkRenderTexture()
{
    Release();
}

CTexture* CVkRenderTexture::Target(uint32_t index) const
{
    return ColourTexture(index);
}

CTexture* CVkRenderTexture::DepthTarget() const
{
    return m_depthTexture;
}

void CVkRenderTexture::Create()
{
    // The cast gives null when the graphics service is missing or is another backend. The null
    // m_backend then makes the later calls that need it return early.
    m_backend = dynamic_cast<CVkGraphics*>(App::CServiceLocator::Get().m_graphics);
    if (m_backend == nullptr) {
        return;
    }
    // At least one target is kept, so m_colourTextures[0] is set after a successful Create;
    // BeginRender and EndRender test that entry to tell whether there is anything to draw into.
    m_targetCount = std::clamp(m_targetCount, 1u, kMaxTargets);
    for (uint32_t i = 0; i < m_targetCount; ++i) {
        m_colourTextures[i] = CLinearArena::Get().New<CVkTexture>();
        m_colourSlots[i] = kUnassigned;
        // Only room is reserved here. The slot itself is taken in CreateViews, and kUnassigned
        // marks it as not yet taken.
        m_backend->Heap(kHeapRenderTargetViews).Reserve();
    }
    if (m_depth != 0) {
        m_depthTexture = CLinearArena::Get().New<CVkTexture>();
        m_backend->Heap(kHeapDepthStencilViews).Reserve();
    }
    SizeAndMake();
}

// Works out the target size, then fills in each texture's description before its Init. It makes no
// attachment views, so CreateViews has to follow. Create and Recreate both come through here,
// which is why every size-dependent field is set again, down to the viewport, scissor and aspect
// ratio.
void CVkRenderTexture::SizeAndMake()
{
    if (m_fitToWindow != 0) {
        const Viewport active = m_backend->GetViewport();
        // Held at zero before the cast, because converting a negative float to an unsigned integer
        // is undefined.
        m_width = static_cast<uint32_t>(std::max(0.0f, std::round(active.width - active.x)));
        m_height = static_cast<uint32_t>(std::max(0.0f, std::round(active.height - active.y)));
    }
    m_targetWidth = TargetSide(m_width, m_downscaleShift);
    m_targetHeight = TargetSide(m_height, m_downscaleShift);
    for (uint32_t i = 0; i < m_targetCount; ++i) {
        CVkTexture& texture = *m_colourTextures[i];
        texture.m_kind = kTextureColourTarget;
        // One bit per target: a mask of 5 gives unordered access to targets 0 and 2.
        texture.m_unorderedAccess = (m_unorderedTargets >> i) & 1;
        texture.m_width = m_targetWidth;
        texture.m_height = m_targetHeight;
        texture.m_layers = 1;
        const GraphicsFormat format = ColourTargetFormat(m_colourFormats[i]);
        texture.m_resourceFormat = format;
        texture.m_viewFormat = format;
        texture.m_clearFormat = format;
        std::copy(std::begin(m_clearColour), std::end(m_clearColour), texture.m_clearValue);
        texture.Init();
    }
    if (m_depthTexture != nullptr) {
        CVkTexture& texture = *m_depthTexture;
        const DepthFormats formats = DepthTextureFormats(m_depthFormat);
        texture.m_kind = kTextureDepthTarget;
        texture.m_width = m_targetWidth;
        texture.m_height = m_targetHeight;
        texture.m_layers = 1;
        texture.m_clearFormat = m_depthFormat;
        // Depth 1 and stencil 0 are also what BeginRender writes when it clears rectangles, so the
        // two places must change together.
        texture.m_clearValue[0] = 1.0f;
        texture.m_clearValue[1] = 0.0f;
        texture.m_resourceFormat = formats.resource;
        texture.m_viewFormat = formats.view;
        texture.m_hasView = m_depthReadable;
        texture.Init();
    }
    m_viewport = Viewport{0.0f, 0.0f, static_cast<float>(m_targetWidth), static_cast<float>(m_targetHeight), 0.0f, 1.0f};
    m_scissor = VkRect2D{{0, 0}, {m_targetWidth, m_targetHeight}};
    m_aspectRatio = static_cast<float>(m_targetWidth) / static_cast<float>(m_targetHeight);
}

// Makes a view of the first mip and first layer in the texture's own format. The result is null
// when there is no image yet or Vulkan refuses; otherwise the caller owns the view, and
// ReleaseAttachmentViews destroys it through its slot.
VkImageView CVkRenderTexture::MakeAttachmentView(const CVkTexture& texture, bool depth) const
{
    if (!texture.HasImage()) {
        return VK_NULL_HANDLE;
    }
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = texture.Image();
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = texture.Format();
    VkImageAspectFlags aspects = VK_IMAGE_ASPECT_COLOR_BIT;
    if (depth) {
        // An attachment view of a combined format has to name both aspects for the pass to reach
        // the stencil part as well.
        aspects = HasStencil(texture.Format()) ? VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT
                                               : VK_IMAGE_ASPECT_DEPTH_BIT;
    }
    info.subresourceRange = {aspects, 0, 1, 0, 1};
    VkImageView view = VK_NULL_HANDLE;
    if (vkCreateImageView(m_backend->Device(), &info, nullptr, &view) != VK_SUCCESS) {
        return VK_NULL_HANDLE;
    }
    return view;
}

void CVkRenderTexture::CreateViews()
{
    if (m_backend == nullptr || !m_backend->HasDevice()) {
        return;
    }
    // The old views go first, since the slots are about to be overwritten and their handles would
    // be lost.
    ReleaseAttachmentViews();
    if (m_depthTexture != nullptr) {
        m_depthTexture->Load();
        CVkDescriptorHeap& heap = m_backend->Heap(kHeapDepthStencilViews);
        // A slot is taken once and kept, so a slot number read earlier through DepthSlot or
        // ColourSlot stays the same across Recreate.
        if (m_depthSlot == kUnassigned) {
            m_depthSlot = heap.Take();
        }
        if (DescriptorSlot* slot = heap.Slot(m_depthSlot); slot != nullptr) {
            slot->view = MakeAttachmentView(*m_depthTexture, true);
        }
    }
    CVkDescriptorHeap& heap = m_backend->Heap(kHeapRenderTargetViews);
    for (uint32_t i = 0; i < m_targetCount; ++i) {
        m_colourTextures[i]->Load();
        if (m_colourSlots[i] == kUnassigned) {
            m_colourSlots[i] = heap.Take();
        }
        if (DescriptorSlot* slot = heap.Slot(m_colourSlots[i]); slot != nullptr) {
            slot->view = MakeAttachmentView(*m_colourTextures[i], false);
        }
    }
}

// Destroys the views but keeps the slots. Each handle is set to null afterwards, so a second call
// finds nothing to destroy. As with any Vulkan view, the GPU must have finished using them.
void CVkRenderTexture::ReleaseAttachmentViews()
{
    if (m_backend == nullptr || !m_backend->HasDevice()) {
        return;
    }
    auto drop = [this](CVkDescriptorHeap& heap, uint32_t index) {
        if (DescriptorSlot* slot = heap.Slot(index); slot != nullptr && slot->view != VK_NULL_HANDLE) {
            vkDestroyImageView(m_backend->Device(), slot->view, nullptr);
            slot->view = VK_NULL_HANDLE;
        }
    };
    drop(m_backend->Heap(kHeapDepthStencilViews), m_depthSlot);
    for (uint32_t i = 0; i < m_targetCount; ++i) {
        drop(m_backend->Heap(kHeapRenderTargetViews), m_colourSlots[i]);
    }
}

void CVkRenderTexture::OnResize(App::CPanel* /*pPanel*/)
{
    // A texture of fixed size does not depend on the window and keeps its contents.
    if (m_fitToWindow != 0) {
        Recreate();
    }
}

void CVkRenderTexture::Recreate()
{
    if (m_backend == nullptr) {
        return;
    }
    // The views refer to the images, so they are destroyed before the textures release them. The
    // texture objects themselves stay and are filled in again by SizeAndMake.
    ReleaseAttachmentViews();
    if (m_depthTexture != nullptr) {
        m_depthTexture->Release();
    }
    for (uint32_t i = 0; i < m_targetCount; ++i) {
        m_colourTextures[i]->Release();
    }
    SizeAndMake();
    CreateViews();
}

void CVkRenderTexture::Release()
{
    // Views before images, as in Recreate. The destructor runs this again after an explicit
    // Release, which does no harm because the pointers and view handles are null by then.
    ReleaseAttachmentViews();
    if (m_depthTexture != nullptr) {
        m_depthTexture->Release();
        m_depthTexture = nullptr;  // the arena keeps the memory
    }
    for (CVkTexture*& texture : m_colourTextures) {
        if (texture != nullptr) {
            texture->Release();
            texture = nullptr;
        }
    }
}

// Starts a pass into all the targets. The layout barriers come first, then the pass formats, then
// the binding with its clear. With no rectangles the clear goes along with the push; otherwise it
// is recorded afterwards over the clipped rectangles. The early return matches the one in
// EndRender, so the two stacks stay level when neither does anything.
void CVkRenderTexture::BeginRender(uint32_t flags, uint32_t rectCount, const ClearRect* pRects)
{
    if (m_backend == nullptr || m_backend->CommandList() == VK_NULL_HANDLE || m_colourTextures[0] == nullptr) {
        return;
    }
    VkCommandBuffer list = m_backend->CommandList();
    m_backend->SuspendRendering();  // layouts change outside a pass
    std::vector<VkImageMemoryBarrier2> barriers;
    for (uint32_t i = 0; i < m_targetCount; ++i) {
        m_colourTextures[i]->TransitionToTarget(barriers);
    }
    // Depth changes layout only when shaders may read it; EndRender tests the same flag, so the
    // two transitions pair up.
    if (m_depthTexture != nullptr && m_depthReadable != 0) {
        m_depthTexture->TransitionToTarget(barriers);
    }
    RecordBarriers(list, barriers);

    PassFormats formats;
    formats.colourCount = m_targetCount;
    CVkDescriptorHeap& rtvHeap = m_backend->Heap(kHeapRenderTargetViews);
    for (uint32_t i = 0; i < m_targetCount; ++i) {
        const DescriptorSlot* slot = rtvHeap.Slot(m_colourSlots[i]);
        m_rtvHandles[i] = slot != nullptr ? slot->view : VK_NULL_HANDLE;
        formats.colour[i] = m_colourTextures[i]->Format();
    }
    RenderTargetBinding binding;
    binding.m_targetCount = m_targetCount;
    // The binding points at the handle arrays in this object and not at locals, so the pointers
    // remain valid after this call returns.
    binding.m_targets = m_rtvHandles;
    bool stencil = false;
    if (m_depthTexture != nullptr) {
        const DescriptorSlot* slot = m_backend->Heap(kHeapDepthStencilViews).Slot(m_depthSlot);
        m_dsvHandle = slot != nullptr ? slot->view : VK_NULL_HANDLE;
        // Without a depth view the pass runs with colour only, and the depth and stencil formats
        // keep their defaults to match.
        if (m_dsvHandle != VK_NULL_HANDLE) {
            binding.m_depthStencil = &m_dsvHandle;
            stencil = HasStencil(m_depthTexture->Format());
            binding.m_depthHasStencil = stencil ? 1 : 0;
            formats.depth = m_depthTexture->Format();
            formats.stencil = stencil ? formats.depth : VK_FORMAT_UNDEFINED;
        }
    }
    binding.m_extent = VkExtent2D{m_targetWidth, m_targetHeight};
    binding.m_viewport = m_viewport;
    binding.m_scissor = m_scissor;
    binding.m_label = m_name[0] == '\0' ? nullptr : m_name;
    PushPassFormats(formats);

    // Which of the targets this pass clears: depth and stencil only where the pass has them.
    uint32_t clearFlags = flags & kClearColour;
    if (binding.m_depthStencil != nullptr) {
        // A stencil clear asked of a depth-only format is dropped here, because the aspect does
        // not exist in the image.
        clearFlags |= flags & (stencil ? kClearDepth | kClearStencil : kClearDepth);
    }
    const bool whole = rectCount == 0 || pRects == nullptr;
    if (whole) {
        // The whole targets clear as the pass begins.
        RenderTargetClear clear;
        clear.m_flags = clearFlags;
        std::copy(std::begin(m_clearColour), std::end(m_clearColour), clear.m_colour);
        m_backend->PushRenderTarget(binding, &clear);
        return;
    }
    m_backend->PushRenderTarget(binding);

    // Clears over the rectangles, clipped to the targets.
    std::vector<VkClearRect> rects;
    for (uint32_t i = 0; i < rectCount; ++i) {
        // Both edges are clipped before the size is taken. On a target 1920 wide, x = -10 with
        // width 50 gives x0 = 0 and x1 = 40, so 40 columns are cleared. A rectangle wholly outside
        // collapses to nothing and is skipped.
        const int32_t x0 = std::clamp(pRects[i].x, 0, static_cast<int32_t>(m_targetWidth));
        const int32_t y0 = std::clamp(pRects[i].y, 0, static_cast<int32_t>(m_targetHeight));
        const int32_t x1 = std::clamp(pRects[i].x + pRects[i].width, x0, static_cast<int32_t>(m_targetWidth));
        const int32_t y1 = std::clamp(pRects[i].y + pRects[i].height, y0, static_cast<int32_t>(m_targetHeight));
        if (x1 > x0 && y1 > y0) {
            rects.push_back(VkClearRect{
                VkRect2D{{x0, y0}, {static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)}}, 0, 1});
        }
    }
    std::vector<VkClearAttachment> clears;
    if ((clearFlags & kClearColour) != 0) {
        for (uint32_t i = 0; i < m_targetCount; ++i) {
            // The index is the attachment's place in the pass, which is the order the handles were
            // put into m_rtvHandles.
            VkClearAttachment clear{VK_IMAGE_ASPECT_COLOR_BIT, i, {}};
            std::copy(std::begin(m_clearColour), std::end(m_clearColour), clear.clearValue.color.float32);
            clears.push_back(clear);
        }
    }
    VkImageAspectFlags aspects = 0;
    if ((clearFlags & kClearDepth) != 0) {
        aspects |= VK_IMAGE_ASPECT_DEPTH_BIT;
    }
    if ((clearFlags & kClearStencil) != 0) {
        aspects |= VK_IMAGE_ASPECT_STENCIL_BIT;
    }
    if (aspects != 0) {
        VkClearAttachment clear{aspects, 0, {}};
        clear.clearValue.depthStencil = {1.0f, 0};
        clears.push_back(clear);
    }
    // Vulkan does not accept a zero count for either list, so the call is left out when no flag or
    // no rectangle survived.
    if (!clears.empty() && !rects.empty()) {
        vkCmdClearAttachments(list, static_cast<uint32_t>(clears.size()), clears.data(),
                              static_cast<uint32_t>(rects.size()), rects.data());
    }
}

void CVkRenderTexture::EndRender()
{
    if (m_backend == nullptr || m_backend->CommandList() == VK_NULL_HANDLE || m_colourTextures[0] == nullptr) {
        return;
    }
    // The pass has to stop before the barriers, which change layouts. They are recorded before the
    // pops, while the targets of this pass are still the ones on the stack.
    m_backend->SuspendRendering();
    std::vector<VkImageMemoryBarrier2> barriers;
    for (uint32_t i = 0; i < m_targetCount; ++i) {
        m_colourTextures[i]->TransitionToShaderResource(barriers);
    }
    if (m_depthTexture != nullptr && m_depthReadable != 0) {
        m_depthTexture->TransitionToShaderResource(barriers);
    }
    RecordBarriers(m_backend->CommandList(), barriers);
    PopPassFormats();
    m_backend->PopRenderTarget();
}

}  // namespace Graphics
