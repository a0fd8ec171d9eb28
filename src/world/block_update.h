#pragma once
// One queued change of a physics chunk's block-update queue.

#include <cstdint>

namespace Physics {

// Which chunk borders a cell touches.
enum SideFlags : uint8_t {
    SideNegX = 0x01,
    SidePosX = 0x02,
    SideBottom = 0x04,
    SideTop = 0x08,
    SideNegZ = 0x10,
    SidePosZ = 0x20,
};

struct BlockUpdate {
    uint8_t m_sides = 0;
    uint8_t m_zero = 0;
    uint16_t m_newId = 0;
    uint8_t m_newData = 0x20;
    uint32_t m_lx = 0;
    uint32_t m_ly = 0;
    uint32_t m_lz = 0;
    uint32_t m_cell = 0;
    uint32_t m_requester = 0;  // carried, not consulted
};

constexpr uint8_t SideFlagsOf(uint32_t lx, uint32_t ly, uint32_t lz)
{
    uint8_t sides = 0;
    sides |= lx == 0 ? SideNegX : 0;
    sides |= lx == 15 ? SidePosX : 0;
    sides |= ly == 0 ? SideBottom : 0;
    sides |= ly == 255 ? SideTop : 0;
    sides |= lz == 0 ? SideNegZ : 0;
    sides |= lz == 15 ? SidePosZ : 0;
    return sides;
}

}  // namespace Physics
