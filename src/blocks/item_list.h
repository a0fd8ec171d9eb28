#pragma once
// Every item type of the game, one object per id, owned by value. Built with the universe, initialised and released
// with it, and read without locks from every thread in between.

#include <cstdint>

#include "blocks/block_construct.h"
#include "blocks/block_fence.h"
#include "blocks/block_steps.h"
#include "blocks/block_storage.h"
#include "blocks/block_tall_grass.h"
#include "blocks/block_terminal.h"
#include "blocks/cube_blocks.h"
#include "blocks/voxel_models.h"
#include "core/object.h"

namespace Actors {

class CItemList : public IObject {
public:
    CItemList();
    ~CItemList() override = default;
    CItemList(const CItemList&) = delete;
    CItemList& operator=(const CItemList&) = delete;

    void Init() override;
    void Load() override;
    void Release() override;

    // Id 0 and 28 and every id outside 1-28 and 0x10000: none.
    CItem* Find(uint32_t id) const;
    // The type of an item id as drops and pickups read it: 0 none, below 0x10000 the table, from 0x10000 the credits.
    CItem* FindItemType(uint32_t id) const { return id >= Credits ? m_credits : Find(id); }
    // The block type of a cell's id: ids 1 to 27, none otherwise.
    CItemBlock* FindBlock(uint32_t id) const
    {
        return id >= 1 && id <= kBlockIdCount ? m_blocks[id - 1] : nullptr;
    }

    CBlockStone m_stone;
    CBlockDirt m_dirt;
    CBlockGrass m_grass;
    CBlockBedrock m_bedrock;
    CBlockOreCopper m_oreCopper;
    CBlockOreMetal m_oreMetal;
    CBlockCrystal m_crystal;
    CBlockWoodLog m_woodLog;
    CBlockLeaves m_leaves;
    CBlockBeacon m_beacon;
    CBlockWoodPlank m_woodPlank;
    CBlockStepsWooden m_stepsWooden;
    CBlockStepsStone m_stepsStone;
    CBlockSand m_sand;
    CBlockSapling m_sapling;
    CBlockStorage m_storage;
    CBlockConstruct m_construct;
    CBlockSilver m_silver;
    CBlockGold m_gold;
    CBlockTerminal m_terminal;
    CBlockWater m_water;
    CBlockTerminalEx m_terminalEx;
    CBlockTallGrass m_tallGrass;
    CBlockFenceWooden m_fenceWooden;
    CBlockFenceStone m_fenceStone;
    CBlockFenceSteel m_fenceSteel;
    CBlockFenceCopper m_fenceCopper;
    CItemCredit m_creditItem;

    CItem* m_items[kBlockIdCount] = {};
    CItem* m_credits = nullptr;

private:
    CItemBlock* m_blocks[kBlockIdCount] = {};
};

// The item list of the running universe, for code that reads block types by id (world, meshing, collision). The
// universe sets it after building its list; tests set their own.
void SetItemList(const CItemList* pList);
const CItemList* GetItemList();

// The block type of a cell id through the current list; none for ids outside 1-27 or before a list is set.
inline CItemBlock* FindBlockType(uint32_t id)
{
    const CItemList* pList = GetItemList();
    return pList != nullptr ? pList->FindBlock(id) : nullptr;
}

}  // namespace Actors
