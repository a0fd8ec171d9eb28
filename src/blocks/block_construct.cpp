#include "blocks/block_construct.h"

#include "blocks/block_tables.h"
#include "blocks/eighth_solid.h"

namespace Actors {

void CBlockConstruct::Init()
{
    CEighthSolid solid;
    solid.AddNotchedSquare( -4, -3);  // base
    solid.Add(CoreSquare(-3, -2));    // waist
    solid.AddNotchedSquare( -2, 3);   // body
    solid.Add(CoreSquare(3, 4));      // cap
    // Under the body, each strip of the ring around the waist shows another palette entry on its middle half than
    // on its ends.
    solid.AddQuads(*this, [&](uint8_t face, int x, int y, int z) {
        if (face == FaceNegY && y == -2) {
            return Surface::Palette(OnRingMiddle(x, z) ? 13 : 10);
        }
        if (face == FacePosY && y == -4) {
            return Surface::Palette(10);
        }
        return Surface::Tile(GetTileUV(face));
    });
    PrecomputeOrientations();
}

TileUV CBlockConstruct::GetTileUV(uint8_t face) const
{
    return FaceTile({24, 24, 22, 23, 24, 24}, face);
}

void CBlockConstruct::Use(IBlockUser& user, const BlockHit& hit)
{
    CItemBlock::Use(user, hit);
    user.OfferCraftingTree(m_fullTree);
}

}  // namespace Actors
