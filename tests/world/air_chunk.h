#pragma once
// The coded block words of a chunk that is all air, as the chunk-file tests store them.

#include <vector>

#include "world/block_cell.h"
#include "world/chunk_coding.h"

namespace WorldTest {

inline std::vector<uint32_t> AirChunkWords()
{
    Multiverse::CChunkCoding coding;
    coding.Reset();
    for (int i = 0; i < kChunkCells; ++i) {
        coding.EncodeCell(BlockCell{0, 0x20, 0});
    }
    coding.Flush();
    return coding.m_words;
}

}  // namespace WorldTest
