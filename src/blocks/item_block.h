#pragma once
// The block type: the item a player places and breaks, and the description the world reads for every cell of its
// id. Adds properties, bounds, the face lists of every allowed orientation and the hit tests of item drops.

#include <cstdint>
#include <memory>

#include "blocks/item.h"
#include "blocks/item_id.h"
#include "blocks/terminal_binding.h"

namespace Actors {

inline constexpr float kAtlasTileSize = 1.0f / 32.0f;
inline constexpr uint32_t kAtlasTilesPerRow = 32;

struct TileUV {
    float u = 0.0f;
    float v = 0.0f;
};

// Offset of atlas tile n: ((n mod 32) / 32, (n div 32) / 32).
constexpr TileUV AtlasTile(uint32_t tile)
{
    return {static_cast<float>(tile % kAtlasTilesPerRow) * kAtlasTileSize,
            static_cast<float>(tile / kAtlasTilesPerRow) * kAtlasTileSize};
}

// The tile of a face from a block's six tiles (-X, +X, -Y, +Y, -Z, +Z); faces past 5 show the atlas origin.
constexpr TileUV FaceTile(const uint32_t (&tiles)[6], uint8_t face)
{
    return face < 6 ? AtlasTile(tiles[face]) : TileUV{};
}

// The cell a ray pick hit (its index in the chunk column) and the key of that column.
uint16_t CellOfHit(const BlockHit& hit, Math::VectorInt3& key);

class CItemBlock : public CItem {
public:
    explicit CItemBlock(uint32_t variantCount = 1);
    ~CItemBlock() override = default;

    // A unit cube from GetTileUV, then the orientations.
    void Init() override;
    void Release() override;

    uint8_t GetFaceQuadCount(uint8_t face, const uint8_t* pData, bool collision, bool storedByte,
                             const NeighbourIds& neighbours) const override;
    const void* GetFaceQuads(uint8_t face, uint8_t index, const uint8_t* pData, bool collision, bool storedByte,
                             const NeighbourIds& neighbours) const override;
    const CornerRecord* GetFaceData(uint8_t face, uint8_t index, const uint8_t* pData, bool collision,
                                    bool storedByte, const NeighbourIds& neighbours) const override;

    virtual bool ContainsPoint(const float point[3], uint8_t data) const;
    virtual bool GetWalkableHeight(const float point[3], uint8_t data, float& distance) const;
    // Push a contained point out through its nearest open face.
    virtual bool RayTest(uint8_t openFaces, const float point[3], float margin, uint8_t data, float push[3],
                         uint8_t& face) const;
    virtual TileUV GetTileUV(uint8_t face) const;
    virtual void Use(IBlockUser& user, const BlockHit& hit);
    virtual float GetSourceRadius() const { return 0.0f; }
    virtual void BuildCollisionQuads();

    void PrecomputeOrientations();
    uint8_t GetPlacementOrientation(uint8_t hitFace, const float forward[3]) const;

    // The face-list entry (orientation index * 6 + world face) and model face that a data byte selects for the
    // display variant; a byte whose orientation was not built falls back to the upright lists.
    uint32_t FaceEntry(uint8_t data, uint8_t face, uint32_t variant, bool collision, uint8_t& modelFace) const;
    bool IsOrientationBuilt(uint8_t orientationIndex) const;

    uint8_t m_breakable = 1;
    uint8_t m_dropsCollide = 1;
    uint8_t m_ownCollisionFaces = 0;
    uint8_t m_dropsItem = 1;
    uint8_t m_liquid = 0;
    uint8_t m_terminal = 0;
    uint8_t m_culledFaces = 0x3F;
    uint8_t m_occludingFaces = 0x3F;
    uint8_t m_skyBlockingFaces = 0x3F;
    uint8_t m_placeableFaces = 0x3F;
    uint8_t m_orientationMask = 0;
    float m_altDropChance = 0.0f;
    uint16_t m_altDropId = 0;
    uint32_t m_extraDropOneIn = 0;
    uint16_t m_extraDropId = 0;
    int16_t m_oreRank = -1;
    BreakSoundKind m_breakSound = BreakStone;
    SourceKind m_sourceKind = SourceNone;
    float m_hardness = 1.0f;
    float m_clusterSpread = 0.0f;
    std::unique_ptr<BlockBounds[]> m_bounds;

protected:
    // The nearest-face search of the push-out test on one box; faces in `excluded` never take part. `best` carries
    // the nearest distance across calls. True when this box gave the answer.
    static bool NearestFacePush(const float boxMin[3], const float boxMax[3], uint8_t openFaces, uint8_t excluded,
                                const float point[3], float margin, float push[3], uint8_t* pFace, float& best);
    // Write model-frame bounds of variant v from a box.
    void SetModelBounds(uint32_t variant, const float centre[3], const float size[3]);
    // Face-list entries, from the lists of a variant; shared with the fence's variant choice.
    uint8_t CountFor(uint32_t variant, uint8_t data, uint8_t face, bool collision) const;
    const void* QuadsFor(uint32_t variant, uint8_t data, uint8_t face, uint8_t index, bool collision) const;
    const CornerRecord* CornersFor(uint32_t variant, uint8_t data, uint8_t face, uint8_t index, bool collision) const;

private:
    void RotateBounds(uint32_t variant);
    void BuildOrientationLists(ItemVariant& variant, uint8_t orientation);
};

}  // namespace Actors
