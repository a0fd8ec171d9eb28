#pragma once
// The crafting station: a notched block with a narrow waist and cap. While aimed at, crafting offers the full tree.

#include "blocks/crafting_list.h"
#include "blocks/item_block.h"

namespace Actors {

class CBlockConstruct : public CItemBlock {
public:
    void Init() override;
    TileUV GetTileUV(uint8_t face) const override;
    void Use(IBlockUser& user, const BlockHit& hit) override;

    // The crafting list's full tree, set once by the list's Init; never owned.
    const CCraftingList::Tree* m_fullTree = nullptr;
};

}  // namespace Actors
