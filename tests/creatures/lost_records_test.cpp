/*
 * Checks the creature save record as plain data: its byte layout, the column a position belongs
 * to, and which records are accepted. The three depend on each other, because a record read back
 * from bytes is judged by its kind, by whether its values are finite, and by whether its position
 * rounds to the column it came with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "creatures/lost_records.h"
#include "network/wire_bytes.h"

namespace {

using Actors::LostChunkKey;
using Actors::LostSaveData;

// The fields are four bytes wide and follow each other without gaps: kind at 0, id at 4, age at 8,
// position from 12, angles from 24. The kind is not set here, so the 2 read back is the record's
// default.
TEST(LostRecords, SaveRecordIsKindIdAgePositionAndEulerAnglesPacked)
{
    LostSaveData record;
    record.m_id = 7;
    record.m_age = 1.5f;
    record.m_position = {1.0f, 2.0f, 3.0f};
    record.m_euler = {0.25f, 0.5f, 0.75f};
    const Multiverse::LostRecord bytes = record.ToRecord();
    EXPECT_EQ(Network::GetI32(bytes.data()), 2);
    EXPECT_EQ(Network::GetI32(bytes.data() + 4), 7);
    EXPECT_EQ(Network::GetF32(bytes.data() + 8), 1.5f);
    EXPECT_EQ(Network::GetF32(bytes.data() + 12), 1.0f);
    EXPECT_EQ(Network::GetF32(bytes.data() + 20), 3.0f);
    EXPECT_EQ(Network::GetF32(bytes.data() + 24), 0.25f);
    EXPECT_EQ(Network::GetF32(bytes.data() + 32), 0.75f);
    const LostSaveData back = LostSaveData::FromRecord(bytes);
    EXPECT_EQ(back.m_id, 7);
    EXPECT_EQ(back.m_position.y, 2.0f);
    EXPECT_EQ(back.m_euler.y, 0.5f);
}

// A column is 16 wide in x and z and 256 high. Rounding down matters below zero: -16.1 / 16 is
// about -1.006 and gives -2, where truncation would give -1 and place the creature in the wrong
// column.
TEST(LostRecords, ColumnsRoundDownOnEveryAxis)
{
    struct Case {
        float x, y, z;
        Math::VectorInt3 key;
    };
    const Case cases[] = {
        {-0.5f, 10.0f, 0.0f, {-1, 0, 0}},
        {15.9f, 10.0f, 0.0f, {0, 0, 0}},
        {16.0f, 255.9f, -16.0f, {1, 0, -1}},
        {0.0f, 256.0f, -16.1f, {0, 1, -2}},
        {0.0f, -0.1f, 0.0f, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LostChunkKey(Math::Vector4{c.x, c.y, c.z, 1.0f}), c.key) << c.x << "," << c.y << "," << c.z;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(LostChunkKey(Math::Vector4{nan, 0.0f, 0.0f, 1.0f}), Actors::kNoLostChunk);
    // 3e9 does not fit a 32-bit integer, though 3e9 / 16 would; it gets the no-column key just as
    // a NaN does.
    EXPECT_EQ(LostChunkKey(Math::Vector4{3e9f, 0.0f, 0.0f, 1.0f}), Actors::kNoLostChunk);
}

TEST(LostRecords, RecordsOfOtherKindsNonFiniteValuesOrOutsideTheirColumnAreRefused)
{
    const Math::VectorInt3 column{0, 0, 0};
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        LostSaveData record;
        bool accepted;
    };
    const auto make = [](int32_t kind, float age, Math::Vector3 position, Math::Vector3 euler) {
        LostSaveData record;
        record.m_kind = kind;
        record.m_age = age;
        record.m_position = position;
        record.m_euler = euler;
        return record;
    };
    const Case cases[] = {
        {"a creature inside its column", make(2, 0.0f, {8.0f, 40.0f, 15.9f}, {0.1f, 0.2f, 0.3f}), true},
        {"a pawn's kind", make(1, 0.0f, {8.0f, 40.0f, 8.0f}, {}), false},
        {"a kind beyond the table", make(3, 0.0f, {8.0f, 40.0f, 8.0f}, {}), false},
        {"a position that is not a number", make(2, 0.0f, {nan, 40.0f, 8.0f}, {}), false},
        {"an infinite height", make(2, 0.0f, {8.0f, inf, 8.0f}, {}), false},
        {"an infinite rotation", make(2, 0.0f, {8.0f, 40.0f, 8.0f}, {0.0f, -inf, 0.0f}), false},
        {"an age that is not a number", make(2, nan, {8.0f, 40.0f, 8.0f}, {}), false},
        {"the next column's position", make(2, 0.0f, {16.0f, 40.0f, 8.0f}, {}), false},
        {"just below the column's edge", make(2, 0.0f, {-0.5f, 40.0f, 8.0f}, {}), false},
        {"above the world's layers", make(2, 0.0f, {8.0f, 300.0f, 8.0f}, {}), false},
    };
    for (const Case& c : cases) {
        // Column {0, 0, 0} holds x and z from 0 up to but not including 16, so 16.0 already
        // belongs to the neighbour. A height of 300 falls in layer 1, so its key differs as well.
        EXPECT_EQ(c.record.IsAcceptable(&column), c.accepted) << c.what;
    }
    // Without a column (the host's own spawns) only the kind and the values count.
    EXPECT_TRUE(make(2, 0.0f, {100.0f, 40.0f, 8.0f}, {}).IsAcceptable(nullptr));
}

}  // namespace
