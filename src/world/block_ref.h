#pragma once
// The 24-byte block record the block store's SetBlock, GetBlock and collision queries pass around.

#include <cstdint>

namespace Physics {

struct BlockRef {
    uint8_t m_flags = 0;       // in a ray or collision result: the face through which the cell was entered
    uint8_t m_slot = 0;        // item-bar slot
    uint16_t m_blockId = 0;
    uint8_t m_data = 0;
    uint8_t m_data2 = 0;
    uint16_t m_unused = 0;
    float m_time = 0.0f;       // hit time in a ray or collision result
    float m_position[3] = {};  // the cell's world position
};
static_assert(sizeof(BlockRef) == 24);

}  // namespace Physics
