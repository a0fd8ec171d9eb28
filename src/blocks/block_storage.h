#pragma once
// The chest: a notched body and lid around a narrow waist, with a latch under a slot at the front. Its slots live in
// the chunk's storage map; while aimed at, the player's storage view points at its cell.

#include "blocks/item_block.h"

namespace Actors {

class CBlockStorage : public CItemBlock {
public:
    void Init() override;
    TileUV GetTileUV(uint8_t face) const override;
    void Use(IBlockUser& user, const BlockHit& hit) override;
};

}  // namespace Actors
