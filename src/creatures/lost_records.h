#pragma once
// The saved form of a creature (36 bytes, the record of chunk files, chunk data and the spawn message) and the key of
// the chunk column that holds a point. The moving form (34 bytes) is the network's LostMoveRecord.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/math_types.h"
#include "network/creature_records.h"
#include "world/chunk_records.h"

namespace Actors {

using LostMoveData = LostMoveRecord;

// No chunk: the key a creature holds before it enters one and after it has left.
inline constexpr Math::VectorInt3 kNoLostChunk{2147483647, 2147483647, 2147483647};

struct LostSaveData {
    static constexpr size_t kSize = 36;
    static constexpr int32_t kNewId = -1;  // asks the registry for a new id

    int32_t m_kind = 2;
    int32_t m_id = kNewId;
    float m_age = 0.0f;
    Math::Vector3 m_position;
    Math::Vector3 m_euler;  // radians

    void Write(uint8_t* out) const;
    // False when the bytes are not exactly one record.
    bool Read(std::span<const uint8_t> in);
    Multiverse::LostRecord ToRecord() const;
    static LostSaveData FromRecord(const Multiverse::LostRecord& record);

    // What a record from a file or a peer must be to become a creature: the creature kind, finite values, and a
    // position inside the chunk column that carried it (when one did).
    bool IsAcceptable(const Math::VectorInt3* pChunk) const;
};
static_assert(sizeof(Multiverse::LostRecord) == LostSaveData::kSize);

// The chunk column holding a world point: each coordinate floored to its cell, then x and z by 16 and y by 256,
// rounding down. A point that is not finite or lies beyond the integer cells is in no chunk.
Math::VectorInt3 LostChunkKey(const Math::Vector4& position);

}  // namespace Actors
