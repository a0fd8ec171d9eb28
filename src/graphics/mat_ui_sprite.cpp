/*
 * Prepares a 256-byte dynamic block for sprites and, unless they are instanced, 48 bytes of root
 * constants. The block is filled twice during Create: first a private copy that Setup registers as
 * the buffer's data, then the memory the buffer reports, which leaves the public pointers aimed at
 * the live values. The variant flags must be set before Create, since they decide the counts,
 * buffers and pointers.
 */
#include "graphics/mat_ui_sprite.h"

#include <cstring>

#include "core/linear_arena.h"

namespace Graphics {

namespace {

constexpr uint32_t kBlockBytes = 256;
constexpr uint32_t kSpriteBytes = 48;
constexpr uint32_t kUnitOffset = 8;
constexpr uint32_t kThresholdOffset = 12;
constexpr uint32_t kAdjustOffset = 16;
constexpr float kPixelsPerUnit = 10.0f;
constexpr float kAlphaClipThreshold = 0.5f;

}  // namespace

CMatUISprite* CMatUISprite::Allocate()
{
    auto* pMaterial = CLinearArena::Get().New<CMatUISprite>();
    pMaterial->m_constantBufferCount = 2;
    pMaterial->m_textureSlotCount = 1;
    return pMaterial;
}

void CMatUISprite::FillBlock(uint8_t* pBlock)
{
    if (pBlock == nullptr) {
        return;
    }
    m_screenScale = reinterpret_cast<float*>(pBlock);
    ScreenScale(m_screenScale);
    WriteFloat(pBlock, kUnitOffset, kPixelsPerUnit);
    if ((m_variantFlags & kAlphaClip) != 0) {
        m_threshold = reinterpret_cast<float*>(pBlock + kThresholdOffset);
        *m_threshold = kAlphaClipThreshold;
    }
    // Only a textured single sprite has this rectangle, at first the whole texture; otherwise the
    // pointer stays null.
    if ((m_variantFlags & kTextured) != 0 && (m_variantFlags & kInstanced) == 0) {
        m_textureAdjust = reinterpret_cast<float*>(pBlock + kAdjustOffset);
        const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        std::memcpy(m_textureAdjust, whole, sizeof(whole));
    }
}

void CMatUISprite::Setup()
{
    m_block = std::make_unique<uint8_t[]>(kBlockBytes);
    std::memset(m_block.get(), 0, kBlockBytes);
    FillBlock(m_block.get());
    SetupBuffer(0, kBlockBytes, m_block.get(), BufferMode::Dynamic);
    if ((m_variantFlags & kInstanced) == 0) {
        SetupBuffer(1, kSpriteBytes, m_spriteData, BufferMode::RootConstants);
    }
}

void CMatUISprite::Create()
{
    m_textureSlotCount = (m_variantFlags & kTextured) != 0 ? 1 : 0;
    m_constantBufferCount = (m_variantFlags & kInstanced) != 0 ? 1 : 2;
    CMaterial::Create();
    // If this returned null, the pointers would stay on the private block filled in Setup.
    FillBlock(BufferData(0));
    if ((m_variantFlags & kInstanced) == 0) {
        m_spriteConstants = reinterpret_cast<float*>(BufferData(1));
    }
}

void CMatUISprite::OnResize(App::CPanel* /*pPanel*/)
{
    // Null before the first FillBlock and again after Destroy.
    if (m_screenScale != nullptr) {
        ScreenScale(m_screenScale);
    }
}

void CMatUISprite::Destroy()
{
    // The buffers were given m_block as their data, so they are released before it is freed.
    CMaterial::Destroy();
    m_screenScale = nullptr;
    m_threshold = nullptr;
    m_textureAdjust = nullptr;
    m_block.reset();
}

}  // namespace Graphics
