#pragma once
// The id of every item and block type. Cells hold ids 0 to 28 in their 16-bit id; the credits item lies outside the
// block range, so no cell can ever hold it.

#include <cstdint>

namespace Actors {

enum ItemId : uint32_t {
    Air = 0,
    Stone = 1,
    Dirt = 2,
    Grass = 3,
    Bedrock = 4,
    OreCopper = 5,
    OreMetal = 6,
    Crystal = 7,
    WoodLog = 8,
    Leaves = 9,
    Beacon = 10,
    WoodPlank = 11,
    StepsWooden = 12,
    StepsStone = 13,
    Sand = 14,
    Sapling = 15,
    Storage = 16,
    Construct = 17,
    Silver = 18,
    Gold = 19,
    Terminal = 20,
    Water = 21,
    TerminalEx = 22,
    TallGrass = 23,
    FenceWooden = 24,
    FenceStone = 25,
    FenceSteel = 26,
    FenceCopper = 27,
    ReservedBlock = 28,
    Credits = 0x10000,
};

inline constexpr uint32_t kBlockIdCount = 28;
inline constexpr uint8_t kStackLimit = 64;  // units in one slot or one held stack  // ids 1 to 28 index the block table; 28 has no type

// A slot as inventory files and storage blocks keep it: empty, or 1 to 64 units of an item that exists (a block type,
// ids 1 to 27, or the credits). Anything else in a file is damage.
inline constexpr bool IsSoundStoredSlot(uint32_t count, int64_t itemId)
{
    return count == 0 ||
           (count <= kStackLimit && ((itemId >= 1 && itemId < static_cast<int64_t>(kBlockIdCount)) || itemId == Credits));
}

// Which of the six break sounds plays when a change of the block is applied.
enum BreakSoundKind : uint8_t {
    BreakStone = 0,
    BreakGrass = 1,
    BreakDirt = 2,
    BreakWood = 3,
    BreakLeaves = 4,
    BreakSand = 5,
};

// Signal-source kind of a block type: none, beacon or terminal.
enum SourceKind : int8_t {
    SourceNone = -1,
    SourceBeacon = 0,
    SourceTerminal = 1,
};

}  // namespace Actors
