#pragma once
// The plain unit-cube blocks: they keep the block type's cube model and differ only in the atlas tile of each face.

#include "blocks/item_block.h"

namespace Actors {

// A cube whose six faces show one tile.
class CBlockSingleTile : public CItemBlock {
public:
    explicit CBlockSingleTile(uint32_t tile) : m_tile(tile) {}
    TileUV GetTileUV(uint8_t) const override { return AtlasTile(m_tile); }

private:
    uint32_t m_tile;
};

class CBlockStone : public CBlockSingleTile {
public:
    CBlockStone() : CBlockSingleTile(1) {}
};
class CBlockDirt : public CBlockSingleTile {
public:
    CBlockDirt() : CBlockSingleTile(2) {}
};
class CBlockBedrock : public CBlockSingleTile {
public:
    CBlockBedrock() : CBlockSingleTile(5) {}
};
class CBlockOreCopper : public CBlockSingleTile {
public:
    CBlockOreCopper() : CBlockSingleTile(7) {}
};
class CBlockOreMetal : public CBlockSingleTile {
public:
    CBlockOreMetal() : CBlockSingleTile(10) {}
};
class CBlockCrystal : public CBlockSingleTile {
public:
    CBlockCrystal() : CBlockSingleTile(11) {}
};
class CBlockLeaves : public CBlockSingleTile {
public:
    CBlockLeaves() : CBlockSingleTile(14) {}
};
class CBlockWoodPlank : public CBlockSingleTile {
public:
    CBlockWoodPlank() : CBlockSingleTile(15) {}
};
class CBlockSand : public CBlockSingleTile {
public:
    CBlockSand() : CBlockSingleTile(16) {}
};
class CBlockSilver : public CBlockSingleTile {
public:
    CBlockSilver() : CBlockSingleTile(25) {}
};
class CBlockGold : public CBlockSingleTile {
public:
    CBlockGold() : CBlockSingleTile(26) {}
};

// Grass: top tile 3, bottom (and any face outside 0-5) tile 2, sides tile 4.
class CBlockGrass : public CItemBlock {
public:
    TileUV GetTileUV(uint8_t face) const override;
};

// Wood log: end tile 13 on top, bottom and any face outside 0-5, bark tile 12 on the sides.
class CBlockWoodLog : public CItemBlock {
public:
    TileUV GetTileUV(uint8_t face) const override;
};

// Liquids keep the cube model; their cells go into the liquid mesh.
class CBlockLiquid : public CItemBlock {};

class CBlockWater : public CBlockLiquid {
public:
    TileUV GetTileUV(uint8_t) const override { return AtlasTile(32); }
    // Item drops are never pushed out of water.
    bool ContainsPoint(const float[3], uint8_t) const override { return false; }
};

}  // namespace Actors
