#pragma once
// One block of the world: 4 bytes, and the index of a cell inside its 16 x 256 x 16 chunk column.

#include <cstdint>

// flags (bit 7: the sky bit), data (fluids: level, source and flow; other blocks: orientation, 0x20 by default),
// block id (0 air).
struct BlockCell {
    uint8_t m_flags = 0;
    uint8_t m_data = 0;
    uint16_t m_blockId = 0;

    friend constexpr bool operator==(const BlockCell&, const BlockCell&) = default;
};
static_assert(sizeof(BlockCell) == 4);

inline constexpr uint8_t kSkyBit = 0x80;
inline constexpr uint8_t kDefaultOrientation = 0x20;
inline constexpr int kChunkWidth = 16;
inline constexpr int kChunkHeight = 256;
inline constexpr int kChunkCells = kChunkWidth * kChunkHeight * kChunkWidth;

// Cells of a column run top to bottom: (lx * 16 + lz) * 256 + (255 - ly).
using CellIndex = uint16_t;

constexpr CellIndex MakeCellIndex(int lx, int ly, int lz)
{
    return static_cast<CellIndex>((lx * kChunkWidth + lz) * kChunkHeight + (kChunkHeight - 1 - ly));
}

// The cell word of chunk files and chunk data: block id in bits 0-15, data in 16-23, flags in 24-31.
constexpr uint32_t CellWord(const BlockCell& cell)
{
    return static_cast<uint32_t>(cell.m_blockId) | static_cast<uint32_t>(cell.m_data) << 16 |
           static_cast<uint32_t>(cell.m_flags) << 24;
}

constexpr BlockCell CellFromWord(uint32_t word)
{
    return BlockCell{static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                     static_cast<uint16_t>(word & 0xFFFF)};
}
