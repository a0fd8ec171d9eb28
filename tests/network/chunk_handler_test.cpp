/*
 * Feeds hand-built chunk and block messages to the packet handler and checks which calls it makes
 * on the world. CRecordingChunkLink stands in for the world and keeps those calls in vectors, so
 * no world or connection is needed. BodyOf serialises a record, Received wraps the bytes as a
 * packet, and the handler is then called on its client or server side. The vectors are filled in
 * call order, and the tests rely on that when they index them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "network/block_records.h"
#include "network/chunk_link.h"
#include "network/net_fixture.h"
#include "network/packet_chunk.h"
#include "network/wire_bytes.h"

namespace {

using namespace Network;
using Multiverse::BlockChange;

// Records what the chunk handler asks of the world.
class CRecordingChunkLink : public IChunkLink {
public:
    // A single player, 99 by default, has no world client; the others do.
    bool HasWorldClient(uint32_t playerId) override { return playerId != m_outsider; }
    bool RequestChunk(uint32_t playerId, const Math::VectorInt3& key, uint8_t level, bool sendData) override
    {
        m_requests.push_back({playerId, key, level, sendData});
        return true;
    }
    void KeepChunksAlive(uint32_t, const Math::VectorInt3&, uint8_t) override {}
    bool StrikeBlock(int32_t, const Math::Vector3&) override { return true; }
    bool StopStrike(int32_t) override { return false; }
    void QueueBlockChange(const BlockChange& change) override { m_changes.push_back(change); }
    void LoadChunkData(const Multiverse::ChunkDataPacket&) override {}
    void ApplyBreakGroup(const Multiverse::BlockBreakGroupPacket&) override {}
    void ApplyPlaceGroup(const Multiverse::BlockPlaceGroupPacket&) override {}
    void ApplyLiquidGroup(const Math::VectorInt3& chunk, std::span<const uint8_t> cells) override
    {
        // Keeps the size alone, as the span points into the caller's message and may not outlive
        // the call.
        m_liquidGroups.emplace_back(chunk, cells.size());
    }
    void ReturnOneToBarSlot(uint8_t slot, uint16_t itemId) override { m_returned.emplace_back(slot, itemId); }
    void SetLocalRespawnPoint(const Math::Vector3&) override { ++m_respawns; }
    void AddSignalSource(const Math::VectorInt3&, uint16_t) override {}
    void RemoveSignalSource(const Math::VectorInt3&) override {}

    struct Request {
        uint32_t player;
        Math::VectorInt3 key;
        uint8_t level;
        bool send;
    };
    uint32_t m_outsider = 99;
    std::vector<Request> m_requests;
    std::vector<BlockChange> m_changes;
    std::vector<std::pair<Math::VectorInt3, size_t>> m_liquidGroups;
    std::vector<std::pair<uint8_t, uint16_t>> m_returned;
    int m_respawns = 0;
};

// Works for any record with GetSize and Write; the buffer is sized first because Write gets a bare
// pointer and no length.
template <typename Record>
std::vector<uint8_t> BodyOf(const Record& record)
{
    std::vector<uint8_t> body(record.GetSize());
    record.Write(body.data());
    return body;
}

// Owns the bytes its packet points at. A copy would still point into the original's body, so it is
// used in place. As a temporary argument it lives until the handler call has returned.
struct Received {
    explicit Received(uint32_t type, std::vector<uint8_t> bytes) : body(std::move(bytes))
    {
        packet.m_type = type;
        packet.m_length = static_cast<uint32_t>(body.size());
        packet.m_body = body.data();
    }
    std::vector<uint8_t> body;
    Packet packet;
};

// The new id comes before the old one: Place(11, 3, ...) puts 11 where 3 was. The cell is fixed,
// as the tests tell changes apart by ids, slot and data.
Multiverse::BlockPlacePacket Place(uint16_t newId, uint16_t oldId, uint8_t slot, uint8_t data)
{
    Multiverse::BlockPlacePacket r;
    r.m_itemBarSlot = slot;
    r.m_newId = newId;
    r.m_oldId = oldId;
    r.m_data = data;
    r.m_cell = {1.5f, 60.5f, 2.5f};
    return r;
}

TEST(ChunkHandler, TurnsBlockMessagesIntoTheWorldsChangesOnEachSide)
{
    CVoskClient client;
    CVoskServer server;
    CRecordingChunkLink clientLink;
    CRecordingChunkLink hostLink;
    CPacketChunk onClient(&client, &clientLink);
    CPacketChunk onHost(&server, &hostLink);
    bool consumed = false;

    // A host's placement on a client keeps its old id; on the host a placement always fills air.
    const Received place(kMsgBlockPlace, BodyOf(Place(11, 3, 2, 0x21)));
    ASSERT_TRUE(onClient.ReceiveOnClient(place.packet, consumed));
    // 7 is the sending player and becomes the requester of the change; on the client the requester
    // is 0.
    ASSERT_TRUE(onHost.ReceiveOnServer(7, place.packet, consumed));
    EXPECT_EQ(clientLink.m_changes.at(0).m_oldId, 3);
    EXPECT_EQ(clientLink.m_changes.at(0).m_requester, 0);
    // The packet claims an old id of 3, but the host does not take that over from a client and
    // records 0 with old data 32, which is 0x20.
    EXPECT_EQ(hostLink.m_changes.at(0).m_oldId, 0);
    EXPECT_EQ(hostLink.m_changes.at(0).m_requester, 7);
    EXPECT_EQ(hostLink.m_changes.at(0).m_newData, 0x21);
    EXPECT_EQ(hostLink.m_changes.at(0).m_oldData, 32);

    // A refused placement of id 11 from slot 3 reverts the cell and gives the item back; a refused break does not.
    Multiverse::BlockFailedPacket refusedPlace;
    // Assigns just the placement part of the larger record, so m_flags is set separately
    // afterwards.
    static_cast<Multiverse::BlockPlacePacket&>(refusedPlace) = Place(11, 0, 3, 0x20);
    refusedPlace.m_flags = 1;
    const Received failedPlace(kMsgBlockFailed, BodyOf(refusedPlace));
    ASSERT_TRUE(onClient.ReceiveOnClient(failedPlace.packet, consumed));
    // Refers into m_changes, which may reallocate on the next recorded change, so it is read
    // before another message is handed in.
    const BlockChange& revert = clientLink.m_changes.at(1);
    // The ids are swapped against the refused request: it wanted 0 to become 11, so 11 goes back
    // to 0.
    EXPECT_EQ(revert.m_newId, 0);
    EXPECT_EQ(revert.m_oldId, 11);
    EXPECT_EQ(revert.m_flags & BlockChange::kRefused, BlockChange::kRefused);
    Multiverse::BlockFailedPacket refusedBreak;
    // A break replaces id 2 with 0. Refusing it must bring back id 2 together with its data 0x22.
    static_cast<Multiverse::BlockPlacePacket&>(refusedBreak) = Place(0, 2, 5, 0x22);
    const Received failedBreak(kMsgBlockFailed, BodyOf(refusedBreak));
    ASSERT_TRUE(onClient.ReceiveOnClient(failedBreak.packet, consumed));
    EXPECT_EQ(clientLink.m_changes.at(2).m_newId, 2);
    EXPECT_EQ(clientLink.m_changes.at(2).m_newData, 0x22);
    // Checked after both refusals, so the single entry also shows that the break from slot 5
    // returned nothing.
    EXPECT_EQ(clientLink.m_returned, (std::vector<std::pair<uint8_t, uint16_t>>{{3, 11}}));

    // Only an accepted terminal placement sets the respawn point.
    Multiverse::BlockBreakPacket ack;
    // From 0 to 20 is the placement that counts; the second message goes from 20 to 0, a removal,
    // and must leave the counter at 1.
    ack.m_oldId = 0;
    ack.m_newId = 20;
    ASSERT_TRUE(onClient.ReceiveOnClient(Received(kMsgBlockBreakAck, BodyOf(ack)).packet, consumed));
    ack.m_oldId = 20;
    ack.m_newId = 0;
    ASSERT_TRUE(onClient.ReceiveOnClient(Received(kMsgBlockBreakAck, BodyOf(ack)).packet, consumed));
    EXPECT_EQ(clientLink.m_respawns, 1);

    // Message 48 is claimed and does nothing; a message of another topic is not claimed.
    EXPECT_TRUE(onClient.ReceiveOnClient(Received(48, {}).packet, consumed));
    EXPECT_FALSE(onClient.ReceiveOnClient(Received(kMsgChat, {}).packet, consumed));
}

TEST(ChunkHandler, AppliesOnlyTheLiquidGroupsThatCarryCells)
{
    CVoskClient client;
    CRecordingChunkLink link;
    CPacketChunk handler(&client, &link);
    std::vector<uint8_t> groups;
    // Appends one group: a 32-bit size that does not count itself, a 12-byte key, a 32-bit cell
    // count and 7 bytes per cell. Three cells take 20 + 21 = 41 bytes with a size field of 37; no
    // cells take 20 bytes with a size of 16.
    const auto addGroup = [&](Math::VectorInt3 key, uint32_t cells) {
        const size_t at = groups.size();
        groups.resize(at + 20 + 7 * cells);
        // The pointer is taken after the resize, which may have moved the buffer. The cell bytes
        // stay zero, as just their number matters here.
        CWireWriter(groups.data() + at).U32(16 + 7 * cells).Key(key).U32(cells);
    };
    // The empty group comes first, so the handler has to step over it by its size to find the
    // second one at offset 20.
    addGroup({1, 0, 1}, 0);
    addGroup({2, 0, 2}, 3);
    Multiverse::LiquidPlaceGroupPacket liquids;
    liquids.m_groupCount = 2;
    liquids.m_groups = groups;
    bool consumed = false;
    ASSERT_TRUE(handler.ReceiveOnClient(Received(kMsgLiquidPlaceGroup, BodyOf(liquids)).packet, consumed));
    ASSERT_EQ(link.m_liquidGroups.size(), 1u);
    EXPECT_EQ(link.m_liquidGroups[0].first, (Math::VectorInt3{2, 0, 2}));
    // Three cells of 7 bytes, without the group's header.
    EXPECT_EQ(link.m_liquidGroups[0].second, 21u);
}

TEST(ChunkHandler, RequestsGoToTheWorldInOrderAndAnOutsiderIsDropped)
{
    CVoskServer server;
    CRecordingChunkLink link;
    CPacketChunk handler(&server, &link);
    std::vector<uint8_t> entries(2 * Multiverse::ChunkRequestPacket::kEntrySize);
    // An entry is the send flag, the level and a 12-byte key, 14 bytes together, which is why the
    // second one is written at offset 14.
    CWireWriter(entries.data()).U8(0).U8(1).Key({3, 0, 4});
    CWireWriter(entries.data() + 14).U8(1).U8(2).Key({5, 0, 6});
    Multiverse::ChunkRequestPacket request;
    request.m_playerId = 4;
    request.m_count = 2;
    request.m_entries = entries;
    handler.QueueChunkSends(request);
    ASSERT_EQ(link.m_requests.size(), 2u);
    EXPECT_FALSE(link.m_requests[0].send);
    EXPECT_EQ(link.m_requests[0].level, 1);
    EXPECT_TRUE(link.m_requests[1].send);
    EXPECT_EQ(link.m_requests[1].key, (Math::VectorInt3{5, 0, 6}));

    // An empty request does nothing, even from a player without a world client.
    request.m_playerId = 99;
    request.m_count = 0;
    handler.QueueChunkSends(request);
    // The count is looked at before the player, so no error is raised although player 99 is the
    // link's outsider.
    EXPECT_EQ(handler.m_error.m_flag.load(), 0);
    request.m_count = 2;
    handler.QueueChunkSends(request);
    // Still the two requests from player 4: the outsider's entries were dropped as a whole, and
    // the error names the player and the notice to show.
    EXPECT_EQ(link.m_requests.size(), 2u);
    EXPECT_EQ(handler.m_error.m_playerId, 99);
    EXPECT_EQ(handler.m_error.m_noticeKey, kNoticeNoWorldClient);
}

}  // namespace
