#pragma once
// The Vulkan render texture: one CVkTexture per target, an attachment view per target kept in its render-target
// or depth-stencil slot, and dynamic-rendering passes pushed on the backend's render-target stack. Main thread.

#include <vulkan/vulkan.h>

#include "graphics/render_texture.h"
#include "graphics/vk_graphics.h"

namespace Graphics {

class CVkTexture;

class CVkRenderTexture final : public CRenderTexture {
public:
    static constexpr uint32_t kUnassigned = 0xFFFFFFFFu;

    // A render texture with its defaults, placed in the linear arena.
    static CVkRenderTexture* Allocate();

    ~CVkRenderTexture() override;

    void Create() override;
    void CreateViews() override;
    void OnResize(App::CPanel* pPanel) override;
    void Release() override;
    void Recreate() override;
    void BeginRender(uint32_t flags, uint32_t rectCount, const ClearRect* pRects) override;
    void EndRender() override;

    CTexture* Target(uint32_t index) const override;
    CTexture* DepthTarget() const override;
    CVkTexture* ColourTexture(uint32_t index) const { return index < kMaxTargets ? m_colourTextures[index] : nullptr; }
    CVkTexture* DepthTexture() const { return m_depthTexture; }
    uint32_t ColourSlot(uint32_t index) const { return index < m_targetCount ? m_colourSlots[index] : kUnassigned; }
    uint32_t DepthSlot() const { return m_depthSlot; }
    uint32_t TargetWidth() const { return m_targetWidth; }
    uint32_t TargetHeight() const { return m_targetHeight; }

private:
    void SizeAndMake();
    void ReleaseAttachmentViews();
    VkImageView MakeAttachmentView(const CVkTexture& texture, bool depth) const;

    CVkTexture* m_colourTextures[kMaxTargets] = {};
    CVkTexture* m_depthTexture = nullptr;
    VkImageView m_rtvHandles[kMaxTargets] = {};
    VkImageView m_dsvHandle = VK_NULL_HANDLE;
    uint32_t m_colourSlots[kMaxTargets] = {kUnassigned, kUnassigned, kUnassigned, kUnassigned,
                                           kUnassigned, kUnassigned, kUnassigned, kUnassigned};
    uint32_t m_depthSlot = kUnassigned;
    VkRect2D m_scissor{};
    uint32_t m_targetWidth = 0;
    uint32_t m_targetHeight = 0;
    CVkGraphics* m_backend = nullptr;
};

}  // namespace Graphics
