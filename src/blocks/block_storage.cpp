#include "blocks/block_storage.h"

#include "blocks/block_tables.h"
#include "blocks/eighth_solid.h"
#include "blocks/terminal_binding.h"

namespace Actors {

namespace {

constexpr EighthBox kLatch{-1, 1, 1, 2, -4, -3};
constexpr EighthBox kSlot{-2, 2, 2, 3, -4, -3};

}  // namespace

void CBlockStorage::Init()
{
    CEighthSolid solid;
    solid.AddNotchedSquare(-4, 1);   // body
    solid.Add(CoreSquare(1, 2));     // waist
    solid.Add(kLatch);
    solid.AddNotchedSquare(2, 4);    // lid
    solid.Remove(kSlot);
    solid.AddQuads(*this, [&](uint8_t face, int x, int y, int z) {
        if (kSlot.Faces(face, x, y, z)) {
            // Around the slot: its ceiling, its back wall, its sides and the latch's top below it.
            if (face == FaceNegY) {
                return Surface::Palette(x >= -1 && x < 1 ? 13 : 17);
            }
            return Surface::Palette(face == FaceNegZ ? 16 : 13);
        }
        if (kLatch.Contains(x, y, z)) {
            // The latch's sides; its front shows the front tile below.
            if (face != FaceNegZ) {
                return Surface::Palette(13);
            }
        } else if (y == 1 && face != FaceNegY && face != FacePosY) {
            return Surface::Palette(16);  // the waist's sides
        }
        // The rings around the waist: the body's top and the lid's underside.
        if ((face == FacePosY && y == 0) || (face == FaceNegY && y == 2)) {
            if (OnRingMiddle(x, z)) {
                return Surface::Palette(14);
            }
            const bool frontOrBack = x >= -3 && x < 3;
            return Surface::Palette(face == FacePosY && frontOrBack ? 17 : 13);
        }
        return Surface::Tile(GetTileUV(ModelTileFace(face)));
    });
    PrecomputeOrientations();
}

TileUV CBlockStorage::GetTileUV(uint8_t face) const
{
    return FaceTile({21, 21, 17, 18, 20, 19}, face);
}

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

}  // namespace Actors
