#pragma once
// Stairs: a half-height slab over the cell with a half-height block on its back half, rising toward +Z. Their
// point and push-out tests follow the cell's orientation.

#include "blocks/item_block.h"

namespace Actors {

class CBlockSteps : public CItemBlock {
public:
    bool ContainsPoint(const float point[3], uint8_t data) const override;
    bool RayTest(uint8_t openFaces, const float point[3], float margin, uint8_t data, float push[3],
                 uint8_t& face) const override;

protected:
    // The six quads shared by both kinds: bottom, both tops, front, riser, back.
    void AddCommonQuads(const TileUV& tile);
    void AddQuad(uint8_t face, float x, float y, float z, float first, float second, const TileUV& tile);
};

// Ten quads: each side is one full-height quad on the back half and one low quad on the front.
class CBlockStepsStone : public CBlockSteps {
public:
    void Init() override;
    TileUV GetTileUV(uint8_t) const override { return AtlasTile(1); }
};

// Twelve quads: each side is three half-size squares.
class CBlockStepsWooden : public CBlockSteps {
public:
    void Init() override;
    TileUV GetTileUV(uint8_t) const override { return AtlasTile(15); }
};

}  // namespace Actors
