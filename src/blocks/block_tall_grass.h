#pragma once
// Tall grass: thirteen thin blades standing on the floor of the cell.

#include "blocks/item_block.h"

namespace Actors {

class CBlockFlora : public CItemBlock {};

class CBlockTallGrass : public CBlockFlora {
public:
    CBlockTallGrass();
    void Init() override;
    TileUV GetTileUV(uint8_t) const override { return {}; }
};

}  // namespace Actors
