#pragma once
// A drop record as the game writes one: five stones lying in the world, told apart by their serial.

#include <cstdint>

#include "blocks/item_id.h"
#include "world/chunk_records.h"
#include "world/item_drops.h"

namespace WorldTest {

inline Multiverse::ItemDropRecord StoneDrop(uint16_t serial, uint8_t valid = 1)
{
    Actors::CItemDrops::SaveData drop;
    drop.m_valid = valid;
    drop.m_count = 5;
    drop.m_itemId = Actors::Stone;
    drop.m_position[0] = 3.5f;
    drop.m_position[1] = 12.0f;
    drop.m_position[2] = 4.5f;
    drop.m_key.m_serial = serial;
    return drop.ToRecord();
}

}  // namespace WorldTest
