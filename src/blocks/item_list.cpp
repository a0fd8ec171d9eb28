/*
 * Ties every item object to its id, fills in its properties and answers lookups by id. The
 * constructor copies the table into the blocks, then sets what differs per type; Init, Load and
 * Release later walk the same pointer array, where id n sits at entry n - 1. The credits item is
 * kept apart, as its id lies far outside the array. Lookups through the current list go by one
 * atomic pointer.
 */
#include "blocks/item_list.h"

#include <atomic>

namespace Actors {

namespace {

// Not owned: replacing it frees nothing, so a list must outlive its last reader.
std::atomic<const CItemList*> g_itemList{nullptr};

// A row holds no id; its position alone ties it to a block: row 0 is id 1 (stone), row 26 is id 27
// (copper fence).
struct TableRow {
    uint64_t nameKey;
    float hardness;
    BreakSoundKind sound;
    // Ranks 0 to 5 run stone, copper, metal, silver, crystal, gold; -1 marks blocks outside that
    // series.
    int16_t oreRank;
};

// Ids 1 to 27, in id order.
constexpr TableRow kTable[27] = {
    {0x299FD934CA5825BCull, 1.0f, BreakStone, 0},   {0x37EA1102F4BF66C6ull, 0.6f, BreakDirt, -1},
    {0x97D3E4194A3D89E3ull, 0.625f, BreakGrass, -1}, {0x7D88F019379E7C77ull, 1.0f, BreakStone, -1},
    {0xAD56B81FABDDA2E9ull, 1.5f, BreakStone, 1},   {0x3451571C813DB201ull, 1.75f, BreakStone, 2},
    {0xA199453113573963ull, 2.5f, BreakStone, 4},   {0xADEF2315EE8FCF9Bull, 1.0f, BreakWood, -1},
    {0xE2DF237CB6C1D9E3ull, 0.35f, BreakLeaves, -1}, {0xC81B15785B857F03ull, 3.25f, BreakStone, -1},
    {0x3F7836B7591B063Dull, 0.825f, BreakWood, -1}, {0x6EE0D5C5DD7DDF86ull, 0.875f, BreakWood, -1},
    {0x6165BDE799615CACull, 1.075f, BreakStone, -1}, {0x2EA2C286187BAFEDull, 0.55f, BreakSand, -1},
    {0x4AB0E83D6263F26Dull, 0.25f, BreakLeaves, -1}, {0x339636F60F033A6Cull, 3.5f, BreakStone, -1},
    {0x31F167C09167C980ull, 3.0f, BreakStone, -1},  {0xC880E871C94A0EDEull, 2.0f, BreakStone, 3},
    {0xA85B38E6B9882E15ull, 2.25f, BreakStone, 5},  {0x377BD95AD1780BABull, 3.5f, BreakStone, -1},
    {0x3C0408077FFEDDD6ull, 1.0f, BreakDirt, -1},   {0x5FD1763916A95D96ull, 3.5f, BreakStone, -1},
    {0x8806CD09FC862F75ull, 0.2f, BreakStone, -1},  {0x4370B8F083B769E3ull, 0.875f, BreakWood, -1},
    {0x6E397BD38AF805A2ull, 1.075f, BreakStone, -1}, {0xC4F718D3BC22559Cull, 1.75f, BreakStone, -1},
    {0xF0A79AA4DEE24D3Cull, 1.5f, BreakStone, -1},
};

void NoFaceMasks(CItemBlock& block)
{
    block.m_culledFaces = 0;
    block.m_occludingFaces = 0;
    block.m_skyBlockingFaces = 0;
}

}  // namespace

// The members are already constructed when this body runs, so what is assigned here replaces what
// a block's own constructor set.
CItemList::CItemList()
{
    // The order must match both the id enum and the rows of kTable, because the loop takes both
    // from the index: m_crystal at index 6 gets id 7 and row 6.
    CItemBlock* blocks[27] = {&m_stone,     &m_dirt,        &m_grass,      &m_bedrock,     &m_oreCopper,
                              &m_oreMetal,  &m_crystal,     &m_woodLog,    &m_leaves,      &m_beacon,
                              &m_woodPlank, &m_stepsWooden, &m_stepsStone, &m_sand,        &m_sapling,
                              &m_storage,   &m_construct,   &m_silver,     &m_gold,        &m_terminal,
                              &m_water,     &m_terminalEx,  &m_tallGrass,  &m_fenceWooden, &m_fenceStone,
                              &m_fenceSteel, &m_fenceCopper};
    for (uint32_t i = 0; i < 27; ++i) {
        CItemBlock& block = *blocks[i];
        block.m_id = i + 1;
        block.m_nameKey = kTable[i].nameKey;
        block.m_hardness = kTable[i].hardness;
        block.m_breakSound = kTable[i].sound;
        block.m_oreRank = kTable[i].oreRank;
        m_blocks[i] = &block;
        m_items[i] = &block;
    }

    m_stone.m_orientationMask = 0x04;
    m_grass.m_altDropId = Dirt;
    m_grass.m_altDropChance = 0.9f;
    m_bedrock.m_breakable = 0;
    // Among the ores the spread falls by 0.025 per rank: copper 0.325, metal 0.3, silver 0.275,
    // crystal 0.25, gold 0.225.
    m_oreCopper.m_clusterSpread = 0.325f;
    m_oreMetal.m_clusterSpread = 0.3f;
    m_crystal.m_clusterSpread = 0.25f;
    m_leaves.m_dropsItem = 0;
    m_leaves.m_extraDropId = Sapling;
    m_leaves.m_extraDropOneIn = 20;
    m_leaves.m_clusterSpread = 1.0f;

    m_beacon.m_ownCollisionFaces = 1;
    NoFaceMasks(m_beacon);
    m_beacon.m_placeableFaces = 0x08;
    m_beacon.m_altDropId = Crystal;
    m_beacon.m_altDropChance = 0.0f;
    m_beacon.m_sourceKind = SourceBeacon;

    // The casts give the braced list one element type; the two step classes have different pointer
    // types.
    for (CItemBlock* steps : {static_cast<CItemBlock*>(&m_stepsWooden), static_cast<CItemBlock*>(&m_stepsStone)}) {
        steps->m_culledFaces = 0x27;
        steps->m_occludingFaces = 0x24;
        steps->m_skyBlockingFaces = 0x3C;
        steps->m_orientationMask = 0x0C;
    }

    m_sapling.m_ownCollisionFaces = 1;
    NoFaceMasks(m_sapling);
    m_sapling.m_placeableFaces = 0x08;
    m_sapling.m_orientationMask = 0x04;

    m_storage.m_ownCollisionFaces = 1;
    m_storage.m_culledFaces = 0;
    m_storage.m_occludingFaces = 0;
    m_storage.m_orientationMask = 0x04;

    m_construct.m_ownCollisionFaces = 1;
    m_construct.m_culledFaces = 0;
    m_construct.m_occludingFaces = 0;

    m_silver.m_clusterSpread = 0.275f;
    m_gold.m_clusterSpread = 0.225f;

    // Unlike m_terminalEx below, this terminal is made neither droppable nor breakable, and it
    // keeps its sky-blocking mask.
    m_terminal.m_droppable = 0;
    m_terminal.m_breakable = 0;
    m_terminal.m_ownCollisionFaces = 1;
    m_terminal.m_terminal = 1;
    m_terminal.m_culledFaces = 0;
    m_terminal.m_occludingFaces = 0;
    m_terminal.m_orientationMask = 0x04;
    m_terminal.m_sourceKind = SourceTerminal;

    m_water.m_liquid = 1;
    m_water.m_dropsCollide = 0;
    m_water.m_dropsItem = 0;
    m_water.m_occludingFaces = 0;
    m_water.m_skyBlockingFaces = 0;

    m_terminalEx.m_ownCollisionFaces = 1;
    m_terminalEx.m_terminal = 1;
    NoFaceMasks(m_terminalEx);
    m_terminalEx.m_orientationMask = 0x04;
    m_terminalEx.m_sourceKind = SourceTerminal;

    m_tallGrass.m_dropsCollide = 0;
    m_tallGrass.m_ownCollisionFaces = 1;
    m_tallGrass.m_dropsItem = 0;
    NoFaceMasks(m_tallGrass);
    m_tallGrass.m_placeableFaces = 0x08;
    m_tallGrass.m_orientationMask = 0x04;

    // Entry 27 belongs to id 28, which passes the range checks of the lookups and gets its null
    // answer from here.
    m_items[kBlockIdCount - 1] = nullptr;
    m_blocks[kBlockIdCount - 1] = nullptr;
    m_credits = &m_creditItem;
}

void CItemList::Init()
{
    // Stops at entry 26: entry 27 is null and must not be called through.
    for (uint32_t i = 0; i + 1 < kBlockIdCount; ++i) {
        m_items[i]->Init();
    }
    m_credits->Init();
}

void CItemList::Load()
{
    for (uint32_t i = 0; i + 1 < kBlockIdCount; ++i) {
        m_items[i]->Load();
    }
    m_credits->Load();
}

void CItemList::Release()
{
    m_credits->Release();
    for (uint32_t i = 0; i + 1 < kBlockIdCount; ++i) {
        m_items[i]->Release();
    }
}

CItem* CItemList::Find(uint32_t id) const
{
    // Id 0 fails this test and ends as null below. An id such as 0x10001 is also null here, while
    // FindItemType answers the credits for it.
    if (id >= 1 && id <= kBlockIdCount) {
        return m_items[id - 1];
    }
    return id == Credits ? m_credits : nullptr;
}

void SetItemList(const CItemList* pList)
{
    g_itemList.store(pList);
}

const CItemList* GetItemList()
{
    return g_itemList.load();
}

}  // namespace Actors
