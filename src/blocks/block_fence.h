#pragma once
// Fences: a post with a rail toward each horizontal neighbour holding a fence of the same id. The variant and
// quarter turn follow the neighbours; world cells store them in their data byte once meshed.

#include "blocks/item_block.h"

namespace Actors {

enum FenceVariant : uint32_t {
    Post = 0,
    End = 1,
    Corner = 2,
    Straight = 3,
    Tee = 4,
    Cross = 5,
    Display = 6,
};

inline constexpr uint32_t kFenceVariantCount = 7;

class CBlockFence : public CItemBlock {
public:
    CBlockFence();

    uint8_t GetFaceQuadCount(uint8_t face, const uint8_t* pData, bool collision, bool storedByte,
                             const NeighbourIds& neighbours) const override;
    const void* GetFaceQuads(uint8_t face, uint8_t index, const uint8_t* pData, bool collision, bool storedByte,
                             const NeighbourIds& neighbours) const override;
    const CornerRecord* GetFaceData(uint8_t face, uint8_t index, const uint8_t* pData, bool collision,
                                    bool storedByte, const NeighbourIds& neighbours) const override;
    bool ContainsPoint(const float point[3], uint8_t data) const override;
    bool RayTest(uint8_t openFaces, const float point[3], float margin, uint8_t data, float push[3],
                 uint8_t& face) const override;
    TileUV GetTileUV(uint8_t) const override { return {}; }
    void BuildCollisionQuads() override;

    virtual void BuildStyleA(uint32_t palette);
    virtual void BuildStyleB(uint32_t palette);

    // Variant and orientation byte (0x20 + turn) from the -X, +X, -Z, +Z ids; both written on every path.
    void SelectVariant(const NeighbourIds& neighbours, uint8_t& orientation, uint32_t& variant) const;

    // The variant and orientation byte a face operation uses. A stored variant nibble of 7 or more (a byte no
    // store writes, but one a file or peer can carry) reads as a post.
    void ResolveVariant(const uint8_t* pData, bool storedByte, const NeighbourIds& neighbours, uint32_t& variant,
                        uint8_t& orientation) const;

private:
    void BuildStyle(uint32_t palette, float railBottom, float railTop);
};

class CBlockFenceWooden : public CBlockFence {
public:
    void Init() override;
};
class CBlockFenceStone : public CBlockFence {
public:
    void Init() override;
};
class CBlockFenceSteel : public CBlockFence {
public:
    void Init() override;
};
class CBlockFenceCopper : public CBlockFence {
public:
    void Init() override;
};

}  // namespace Actors
