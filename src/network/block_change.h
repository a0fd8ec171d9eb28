#pragma once
// One change on the world's block-change queue, applied by the world's network tick. The chunk handler fills it from
// block messages, the chunk simulation from its own changes.

#include <cstdint>

namespace Multiverse {

struct BlockChange {
    static constexpr uint8_t kRefused = 1;
    static constexpr uint8_t kSilent = 2;

    uint8_t m_flags = 0;
    uint8_t m_slot = 0;
    uint8_t m_newData = 0;
    uint8_t m_oldData = 0;
    uint16_t m_newId = 0;
    uint16_t m_oldId = 0;
    int32_t m_requester = -1;  // -1 for the host's own changes
    float m_position[3] = {};  // the cell centre
};
static_assert(sizeof(BlockChange) == 24);

}  // namespace Multiverse
