#pragma once
// Item types whose model is a grid of small cubes: the sapling, the beacon and the credits coin.

#include <cstdint>
#include <vector>

#include "blocks/item_block.h"
#include "core/object.h"

namespace Actors {

// Turns a grid of palette entries into model quads: one quad for every face of a filled cell that does not touch
// another filled cell. The grid is scratch that lives only while the model is built.
class CItemUtilBuilder : public IObject {
public:
    struct Cell {
        uint32_t m_entry = 0xFFFFFFFF;  // 0xFFFFFFFF: empty
        uint32_t m_second = 0xFFFFFFFF;
    };

    explicit CItemUtilBuilder(CItem* pOwner) : m_owner(pOwner) {}

    void Alloc(uint32_t sizeX, uint32_t sizeY, uint32_t sizeZ);
    void SetCell(uint32_t x, uint32_t y, uint32_t z, Cell cell);
    void Build();
    void EmitVoxelFaces(const float centre[3], uint8_t faceMask, const Cell& cell);

    uint32_t m_sizeX = 0;
    uint32_t m_sizeY = 0;
    uint32_t m_sizeZ = 0;
    float m_voxelSize = 0.125f;
    std::vector<Cell> m_cells;
    CItem* m_owner;
};

class CBlockSapling : public CItemBlock {
public:
    CBlockSapling();
    void Init() override;
    bool ContainsPoint(const float point[3], uint8_t data) const override;
    bool RayTest(uint8_t openFaces, const float point[3], float margin, uint8_t data, float push[3],
                 uint8_t& face) const override;
    TileUV GetTileUV(uint8_t) const override { return {}; }

    CItemUtilBuilder m_builder{this};
};

class CBlockBeacon : public CItemBlock {
public:
    CBlockBeacon();
    void Init() override;
    bool ContainsPoint(const float point[3], uint8_t data) const override;
    bool RayTest(uint8_t openFaces, const float point[3], float margin, uint8_t data, float push[3],
                 uint8_t& face) const override;
    TileUV GetTileUV(uint8_t) const override { return {}; }
    float GetSourceRadius() const override { return 8.0f; }

    CItemUtilBuilder m_builder{this};
};

class CItemCredit : public CItem {
public:
    CItemCredit() : CItem(1) {}
    void Init() override;
    // Any stack of credits adds exactly one credit; the resources have no limit, so nothing is left over.
    uint8_t GiveTo(IItemReceiver& receiver, uint8_t count, uint8_t& firstBarSlot) override;

    CItemUtilBuilder m_builder{this};
};

}  // namespace Actors
