/*
 * Feeds text drawing from two buffers: the first holds the screen scale or, for 3-D text, camera
 * and object matrices; the second holds only the style groups the variant selects. The base Create
 * calls Setup, which packs the groups into a private block, and the derived Create packs them
 * again into the buffer's data. Only 3-D text rewrites its first buffer in Apply; 2-D text changes
 * its scale in OnResize.
 */
#include "graphics/mat_ui_text.h"

#include <cstring>

#include "core/game_object.h"
#include "core/linear_arena.h"
#include "graphics/camera_data.h"

namespace Graphics {

namespace {

constexpr uint32_t kBlockBytes = 256;
constexpr uint32_t kEntryBytes = 32;
constexpr uint32_t kScreenBlockBytes = 256;
constexpr uint32_t kBlock3DBytes = 160;
constexpr uint32_t kPositionOffset = 0;
constexpr uint32_t kWorldOffset = 16;
constexpr uint32_t kViewProjectionOffset = 80;

}  // namespace

CMatUIText* CMatUIText::Allocate()
{
    auto* pMaterial = CLinearArena::Get().New<CMatUIText>();
    pMaterial->m_constantBufferCount = 2;
    pMaterial->m_textureSlotCount = 1;
    return pMaterial;
}

void CMatUIText::Pack(uint8_t* pBlock)
{
    if (pBlock == nullptr) {
        return;
    }
    // Entries of 32 bytes in a fixed order: outline, second group, then the soft-edge or the alternative group.
    uint32_t offset = 0;
    // Each entry takes 32 bytes even if its group has 16: flags 1 and 4 put the outline at 0 and
    // the soft edges at 32. At most three entries are packed, 96 of 256 bytes. The returned
    // pointer replaces the group's own, so later writes go to the packed copy.
    auto add = [&](const float* pGroup, uint32_t bytes) -> float* {
        auto* pEntry = reinterpret_cast<float*>(pBlock + offset);
        // On the second pass the source is an entry of the first, so source and target may be the
        // same bytes, which memmove allows.
        std::memmove(pEntry, pGroup, bytes);
        offset += kEntryBytes;
        return pEntry;
    };
    if ((m_variantFlags & kOutline) != 0) {
        m_outlineGroup = add(m_outlineGroup, sizeof(m_constants.outline));
    }
    if ((m_variantFlags & kSecondGroup) != 0) {
        m_secondGroup = add(m_secondGroup, sizeof(m_constants.second));
    }
    if ((m_variantFlags & kSoftEdges) != 0) {
        m_softEdgeGroup = add(m_softEdgeGroup, sizeof(m_constants.softEdges));
    } else {
        m_alternativeGroup = add(m_alternativeGroup, sizeof(m_constants.alternative));
    }
}

void CMatUIText::Setup()
{
    if ((m_variantFlags & kText3D) != 0) {
        // Position, world, view-projection and colour make 16 + 64 + 64 + 16 = 160 bytes; the
        // colour, at 144, is not rewritten by Apply.
        SetupBuffer(0, kBlock3DBytes, m_constants.position, BufferMode::RootConstants);
    } else {
        ScreenScale(m_constants.screen);
        SetupBuffer(0, kScreenBlockBytes, m_constants.screen, BufferMode::Dynamic);
    }
    m_packed = std::make_unique<uint8_t[]>(kBlockBytes);
    std::memset(m_packed.get(), 0, kBlockBytes);
    Pack(m_packed.get());
    SetupBuffer(1, kBlockBytes, m_packed.get(), BufferMode::Static);
}

void CMatUIText::Create()
{
    CWorldMaterial::Create();
    if ((m_variantFlags & kText3D) != 0) {
        m_block3D = reinterpret_cast<float*>(BufferData(0));
    } else {
        m_screenScale = reinterpret_cast<float*>(BufferData(0));
    }
    Pack(BufferData(1));
}

void CMatUIText::Apply()
{
    if ((m_variantFlags & kText3D) != 0) {
        // Without a transform or a camera, 3-D text returns before anything is bound.
        if (m_transform == nullptr) {
            return;
        }
        const CCameraData* pCamera = CameraOrActive();
        if (pCamera == nullptr) {
            return;
        }
        auto* pBlock = reinterpret_cast<uint8_t*>(m_block3D);
        WriteVector(pBlock, kPositionOffset, pCamera->m_position);
        WriteMatrix(pBlock, kWorldOffset, m_transform->m_worldMatrix);
        WriteMatrix(pBlock, kViewProjectionOffset, ViewProjection(*pCamera));
    }
    CWorldMaterial::Apply();
}

void CMatUIText::OnResize(App::CPanel* /*pPanel*/)
{
    // For 3-D text the pointer still leads to m_constants.screen, which lies ahead of the 160
    // bytes sent, so this write does not affect it.
    if (m_screenScale != nullptr) {
        ScreenScale(m_screenScale);
    }
}

void CMatUIText::Destroy()
{
    m_packed.reset();
    CWorldMaterial::Destroy();
}

}  // namespace Graphics
