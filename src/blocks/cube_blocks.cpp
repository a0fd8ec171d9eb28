#include "blocks/cube_blocks.h"

#include <array>

#include "blocks/block_tables.h"
#include "blocks/terminal_binding.h"

namespace Actors {

TileUV CBlockGrass::GetTileUV(uint8_t face) const
{
    if (face == FacePosY) {
        return AtlasTile(3);
    }
    if (face == FaceNegX || face == FacePosX || face == FaceNegZ || face == FacePosZ) {
        return AtlasTile(4);
    }
    return AtlasTile(2);
}

TileUV CBlockWoodLog::GetTileUV(uint8_t face) const
{
    if (face == FaceNegX || face == FacePosX || face == FaceNegZ || face == FacePosZ) {
        return AtlasTile(12);
    }
    return AtlasTile(13);
}

namespace {

// Tiles by face: -X, +X, -Y, +Y, -Z, +Z; faces past 5 show the atlas origin.
TileUV FaceTile(const std::array<uint32_t, 6>& tiles, uint8_t face)
{
    return face < tiles.size() ? AtlasTile(tiles[face]) : TileUV{0.0f, 0.0f};
}

}  // namespace

TileUV CBlockStorage::GetTileUV(uint8_t face) const { return FaceTile({21, 21, 17, 18, 20, 19}, face); }

void CBlockStorage::Use(IBlockUser& user, const BlockHit& hit)
{
    CItemBlock::Use(user, hit);
    ITerminalUsers* pStore = GetTerminalUsers();
    if (pStore == nullptr) {
        return;
    }
    Math::VectorInt3 key;
    const uint16_t cell = CellOfHit(hit, key);
    // The view moves its viewer registration through the block store itself, so it is pointed only after the
    // visit that finds the chunk loaded has let go of the store.
    if (pStore->VisitChunk(key, [](Physics::CPhysicsChunk&) {})) {
        user.ViewStorage(key, cell);
    }
}

TileUV CBlockConstruct::GetTileUV(uint8_t face) const { return FaceTile({24, 24, 22, 23, 24, 24}, face); }

void CBlockConstruct::Use(IBlockUser& user, const BlockHit& hit)
{
    CItemBlock::Use(user, hit);
    user.OfferCraftingTree(m_fullTree);
}

TileUV CBlockTerminal::GetTileUV(uint8_t face) const { return FaceTile({31, 31, 27, 28, 30, 29}, face); }

TileUV CBlockTerminalEx::GetTileUV(uint8_t face) const { return FaceTile({37, 37, 33, 34, 36, 35}, face); }

}  // namespace Actors
