/*
 * Picks the atlas tile for the cubes whose faces differ; a face number that matches no test falls
 * through to the last return instead of failing.
 */
#include "blocks/cube_blocks.h"

#include "blocks/block_tables.h"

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

}  // namespace Actors
