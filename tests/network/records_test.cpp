/*
 * Checks the wire format from two sides: that records keep every byte when read and written back,
 * and that validation refuses damaged bodies. Most tests loop over the shared message table, take
 * the valid body of a row and change one thing at a time, so a refusal can be traced to that
 * change. Others fix single layouts by hand-worked sizes and offsets. Reading a record and
 * validating a body are separate steps here, and a record may read values that validation would
 * refuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "network/block_records.h"
#include "network/connection_records.h"
#include "network/creature_records.h"
#include "network/item_records.h"
#include "network/message_validation.h"
#include "network/player_records.h"
#include "network/record_bodies.h"
#include "network/storage_records.h"
#include "network/wire_bytes.h"

using namespace Network;
using NetTest::MessageCase;

namespace {

// Names the direction as well as the type, because one type can have a row for each.
std::string Describe(const MessageCase& row)
{
    return "message " + std::to_string(row.m_type) +
           (row.m_direction == Direction::kClientToHost ? " client to host" : " host to client");
}

// The buffer is sized by GetSize before Write fills it, so the two must agree on the length.
std::vector<uint8_t> Written(const IPacketObj& record)
{
    std::vector<uint8_t> out(record.GetSize());
    record.Write(out.data());
    return out;
}

}  // namespace

TEST(MessageTable, EveryRecordReadsAndWritesTheSameBytesAtItsTableSize)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (const MessageCase& row : NetTest::MessageCases()) {
        const std::vector<uint8_t> valid = NetTest::ValidBody(row);
        std::vector<uint8_t> body(valid.size());
        for (uint8_t& byte : body) {
            byte = static_cast<uint8_t>(random());
        }
        // Counts, lengths and reserved zeros go back over the random bytes. A random count would
        // no longer fit the length, and a reserved byte is written as zero whatever was read.
        for (auto [first, last] : row.m_structure) {
            std::copy(valid.begin() + first, valid.begin() + last, body.begin() + first);
        }
        auto record = NetTest::MakeRecord(row.m_type, row.m_direction);
        ASSERT_NE(record, nullptr) << Describe(row);
        // The random body may hold a NaN or an index out of range, and Read must still take it.
        // That is why the validation below gets the valid body instead of this one.
        ASSERT_TRUE(record->Read(body)) << Describe(row);
        EXPECT_EQ(record->GetSize(), row.m_fixedSize) << Describe(row);
        EXPECT_EQ(Written(*record), body) << Describe(row);
        EXPECT_TRUE(ValidateBody(row.m_type, row.m_direction, valid)) << Describe(row);
    }
}

TEST(MessageTable, LayoutsMatchTheirWorkedExamples)
{
    Multiverse::BlockBreakPacket breakRecord;
    breakRecord.m_oldId = 7;
    breakRecord.m_cell = {1.5f, 2.5f, 3.5f};
    const auto breakBytes = Written(breakRecord);
    ASSERT_EQ(breakBytes.size(), 28u);
    // Bytes 7 to 14 and byte 27 are reserved and stay zero even with the other fields set.
    for (int i = 7; i <= 14; ++i) {
        EXPECT_EQ(breakBytes[i], 0);
    }
    EXPECT_EQ(breakBytes[27], 0);

    // The encoded text includes its terminator: two letters take 6 bytes, and 25 fixed bytes
    // before them make 31.
    const auto twoUnits = EncodeWireText(u"ab");
    Actors::PlayerNewPacket intro;
    intro.m_name = twoUnits;
    EXPECT_EQ(intro.GetSize(), 31u);

    const auto fiveUnits = EncodeWireText(u"abcde");
    OnConnectPacket join;
    // The count includes the terminator, so five letters give 6 units, or 12 bytes after the first
    // 61.
    join.m_nameUnits = 6;
    join.m_name = fiveUnits;
    const auto joinBytes = Written(join);
    EXPECT_EQ(joinBytes.size(), 73u);
    EXPECT_EQ(joinBytes[60], 6);

    // Without groups only the four-byte count remains.
    Multiverse::LiquidPlaceGroupPacket noGroups;
    EXPECT_EQ(noGroups.GetSize(), 4u);
    std::vector<uint8_t> group(37 + 4, 0);
    // The length 37 is 16 fixed bytes and 7 for each of three entries. It leaves out its own four
    // bytes, so the group takes 41.
    PutU32(group.data(), 37);
    PutU32(group.data() + 16, 3);
    Multiverse::LiquidPlaceGroupPacket oneGroup;
    oneGroup.m_groupCount = 1;
    oneGroup.m_groups = group;
    EXPECT_EQ(oneGroup.GetSize() - 4, 41u);

    const auto line = EncodeWireText(u"hi");
    Actors::PlayerChatMessagePacket chat;
    chat.m_units = 3;
    chat.m_text = line;
    EXPECT_EQ(chat.GetSize(), 14u);

    Actors::RigidMovementPacket movement;
    movement.m_body.m_position = {1.0f, 2.0f, 3.0f};
    movement.m_body.m_pitch = 0.5f;
    // Reset clears the body's values, but the send interval must read 0.1 afterwards, not zero.
    movement.Reset();
    EXPECT_EQ(movement.m_body.m_position.x, 0.0f);
    EXPECT_EQ(movement.m_body.m_pitch, 0.0f);
    EXPECT_FLOAT_EQ(movement.m_sendInterval, 0.1f);
}

TEST(MessageValidation, RefusesEveryKindOfMalformedBody)
{
    for (const MessageCase& row : NetTest::MessageCases()) {
        const std::vector<uint8_t> valid = NetTest::ValidBody(row);
        // The shortest row has one byte, so its shortened body is empty and must be refused too.
        std::vector<uint8_t> shorter(valid.begin(), valid.end() - 1);
        // A pickup of 31 bytes is the older form and passes. One more byte is dropped, so the
        // refusal below is tested at 30.
        if (row.m_olderSize != 0 && row.m_olderSize == shorter.size()) {
            EXPECT_TRUE(ValidateBody(row.m_type, row.m_direction, shorter)) << Describe(row) << " older";
            shorter.pop_back();
        }
        EXPECT_FALSE(ValidateBody(row.m_type, row.m_direction, shorter)) << Describe(row) << " short";
        std::vector<uint8_t> longer = valid;
        longer.push_back(0);
        EXPECT_FALSE(ValidateBody(row.m_type, row.m_direction, longer)) << Describe(row) << " long";
        if (row.m_countOffset >= 0) {
            std::vector<uint8_t> counted = valid;
            // Only the lowest byte goes up by one. For chat, 3 units become 4, which needs 16
            // bytes where 14 are present.
            counted[row.m_countOffset] = static_cast<uint8_t>(counted[row.m_countOffset] + 1);
            EXPECT_FALSE(ValidateBody(row.m_type, row.m_direction, counted)) << Describe(row) << " count";
            // The largest count guards the size arithmetic: for chat, 8 plus twice 0xFFFFFFFF
            // would wrap round to 6 in 32 bits.
            std::vector<uint8_t> huge = valid;
            for (int i = 0; i < row.m_countWidth; ++i) {
                huge[row.m_countOffset + i] = 0xFF;
            }
            EXPECT_FALSE(ValidateBody(row.m_type, row.m_direction, huge)) << Describe(row) << " huge count";
        }
        if (row.m_indexOffset >= 0) {
            std::vector<uint8_t> outside = valid;
            outside[row.m_indexOffset] = row.m_badIndex;
            EXPECT_FALSE(ValidateBody(row.m_type, row.m_direction, outside)) << Describe(row) << " index";
        }
        if (row.m_floatOffset >= 0) {
            // Infinity is tried besides NaN because a check for NaN alone would let it through.
            for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
                std::vector<uint8_t> notFinite = valid;
                PutF32(notFinite.data() + row.m_floatOffset, bad);
                EXPECT_FALSE(ValidateBody(row.m_type, row.m_direction, notFinite)) << Describe(row) << " float";
            }
        }
        // An absurd length has to be refused from the header alone, before there is a body to look
        // at.
        EXPECT_FALSE(IsHeaderAcceptable(row.m_type, 0x7FFFFFFFu, row.m_direction)) << Describe(row);
    }
}

// A pickup names the bar slot the host's copy filled from; an older host's pickup ends before it and leaves the
// choice to the client.
TEST(MessageValidation, APickupNamesABarSlotOrNoneAndAnOlderHostsPickupNamesNone)
{
    Multiverse::ItemPickupPacket pickup;
    pickup.m_count = 3;
    pickup.m_itemId = 7;
    pickup.m_barSlot = 5;
    std::vector<uint8_t> body = Written(pickup);
    ASSERT_EQ(body.size(), 32u);
    Multiverse::ItemPickupPacket read;
    ASSERT_TRUE(read.Read(body));
    EXPECT_EQ(read.m_barSlot, 5);

    const std::vector<uint8_t> older(body.begin(), body.end() - 1);
    // The same record is read again, so the slot 5 from the first read must be replaced, not left
    // standing.
    ASSERT_TRUE(read.Read(older));
    EXPECT_EQ(read.m_barSlot, Multiverse::kPickupAnyBarSlot);
    EXPECT_EQ(read.m_count, 3);
    EXPECT_EQ(read.m_itemId, 7);
    EXPECT_TRUE(ValidateBody(kMsgItemPickup, Direction::kHostToClient, older));

    // 7 is the last bar slot. 0xFF is accepted as naming none, while its neighbour 0xFE is
    // refused. The first pair spells out its type so that the braced ones after it can follow.
    for (const auto& [slot, valid] : {std::pair{7, true}, {8, false}, {0xFE, false}, {0xFF, true}}) {
        body.back() = static_cast<uint8_t>(slot);
        EXPECT_EQ(ValidateBody(kMsgItemPickup, Direction::kHostToClient, body), valid) << slot;
    }
}

TEST(MessageValidation, EmptyAndUnknownTypesCarryNoBody)
{
    // Each type passes with an empty body, yet a header that announces a single byte is already
    // refused.
    for (uint32_t type : {2u, 3u, 5u, 7u, 10u, 35u, 38u, 39u, 42u, 43u, 47u, 48u, 60u, 1000u}) {
        EXPECT_TRUE(ValidateBody(type, Direction::kClientToHost, {})) << type;
        EXPECT_FALSE(IsHeaderAcceptable(type, 1, Direction::kClientToHost)) << type;
    }
    // A type only the host sends is no client's to send.
    EXPECT_FALSE(IsHeaderAcceptable(kMsgChunkData, 18, Direction::kClientToHost));
}

TEST(MessageValidation, TheHostWritesTheSendersOwnIdIntoTheBody)
{
    for (const MessageCase& row : NetTest::MessageCases()) {
        if (row.m_direction != Direction::kClientToHost) {
            continue;
        }
        std::vector<uint8_t> body = NetTest::ValidBody(row);
        if (row.m_playerIdOffset >= 0) {
            // Plants a false id, 99, which must come out as 3. The copy is taken afterwards, so
            // rows without a sender field are compared byte for byte.
            PutI32(body.data() + row.m_playerIdOffset, 99);
        }
        const std::vector<uint8_t> before = body;
        ForceSenderId(row.m_type, body, 3);
        if (row.m_playerIdOffset >= 0) {
            EXPECT_EQ(GetI32(body.data() + row.m_playerIdOffset), 3) << Describe(row);
        } else {
            EXPECT_EQ(body, before) << Describe(row);
        }
    }
}
