/*
 * Packs a creature into its saved record and back, checks a record before it becomes a creature,
 * and maps a world point to its column key. The bytes carry no field tags, so Write and Read must
 * keep the same order and types.
 */
#include "creatures/lost_records.h"

#include <cmath>

#include "network/wire_bytes.h"
#include "world/physical_world.h"

namespace Actors {

void LostSaveData::Write(uint8_t* out) const
{
    Network::CWireWriter(out).I32(m_kind).I32(m_id).F32(m_age).V3(m_position).V3(m_euler);
}

bool LostSaveData::Read(std::span<const uint8_t> in)
{
    Network::CWireReader reader(in);
    m_kind = reader.I32();
    m_id = reader.I32();
    m_age = reader.F32();
    m_position = reader.V3();
    m_euler = reader.V3();
    return reader.AtEnd();
}

Multiverse::LostRecord LostSaveData::ToRecord() const
{
    Multiverse::LostRecord record;
    Write(record.data());
    return record;
}

LostSaveData LostSaveData::FromRecord(const Multiverse::LostRecord& record)
{
    LostSaveData data;
    // The answer can be ignored, because the record's type fixes its size at exactly one record.
    data.Read(record);
    return data;
}

bool LostSaveData::IsAcceptable(const Math::VectorInt3* pChunk) const
{
    const float values[7] = {m_age,        m_position.x, m_position.y, m_position.z,
                             m_euler.x,    m_euler.y,    m_euler.z};
    for (float value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    if (m_kind != 2) {
        return false;
    }
    if (pChunk == nullptr) {
        return true;
    }
    return LostChunkKey(Math::Vector4{m_position.x, m_position.y, m_position.z, 1.0f}) == *pChunk;
}

// An x of -0.5 lies in cell -1, and -1 >> 4 is -1, the column below zero; dividing by 16 would
// give 0 and merge it with the column above.
Math::VectorInt3 LostChunkKey(const Math::Vector4& position)
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    if (!Physics::BlockCoordinate(position.x, x) || !Physics::BlockCoordinate(position.y, y) ||
        !Physics::BlockCoordinate(position.z, z)) {
        return kNoLostChunk;
    }
    // Arithmetic shifts round toward minus infinity, as the floor of the division does.
    return Math::VectorInt3{x >> 4, y >> 8, z >> 4};
}

}  // namespace Actors
