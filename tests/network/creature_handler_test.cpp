#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "network/creature_link.h"
#include "network/creature_records.h"
#include "network/packet_lost.h"

namespace {

using Network::CPacketLost;

// Keeps what reached the creature registry, as (creature id, message type).
class CRecordingCreatures : public Network::ICreatureLink {
public:
    void SpawnCreature(const Actors::LostEntitySpawnPacket&) override { ++m_spawns; }
    void ApplyCreatureRecord(int32_t creatureId, uint32_t messageType, std::span<const uint8_t> record) override
    {
        m_applied.emplace_back(creatureId, messageType);
        m_sizes.push_back(record.size());
    }

    int m_spawns = 0;
    std::vector<std::pair<int32_t, uint32_t>> m_applied;
    std::vector<size_t> m_sizes;
};

bool Receive(CPacketLost& handler, uint32_t type, std::vector<uint8_t> body)
{
    Network::Packet packet{type, static_cast<uint32_t>(body.size()), body.empty() ? nullptr : body.data()};
    bool consumed = false;
    return handler.ReceiveOnClient(packet, consumed);
}

TEST(CreatureHandler, EachMoveRecordReachesItsCreatureInOrderAndKillsCarryTheirId)
{
    CRecordingCreatures creatures;
    CPacketLost handler(nullptr, &creatures);
    std::vector<uint8_t> moves(Actors::LostEntityMovePacket::kFixedSize + 3 * Actors::LostMoveRecord::kSize);
    moves[0] = 3;
    for (int n = 0; n < 3; ++n) {
        Actors::LostMoveRecord record;
        record.m_creatureId = 10 + n;
        record.Write(moves.data() + Actors::LostEntityMovePacket::kFixedSize + n * Actors::LostMoveRecord::kSize);
    }
    EXPECT_TRUE(Receive(handler, Network::kMsgLostMove, moves));
    Actors::LostEntityKillPacket kill;
    kill.m_creatureId = 42;
    std::vector<uint8_t> killBody(kill.GetSize());
    kill.Write(killBody.data());
    EXPECT_TRUE(Receive(handler, Network::kMsgLostKill, killBody));
    // A short body is claimed and changes nothing; 47 is claimed; the host's messages are not this handler's.
    EXPECT_TRUE(Receive(handler, Network::kMsgLostMove, {3, 0}));
    EXPECT_TRUE(Receive(handler, 47, {}));
    EXPECT_FALSE(Receive(handler, Network::kMsgChat, {}));

    const std::vector<std::pair<int32_t, uint32_t>> expected = {
        {10, Network::kMsgLostMove}, {11, Network::kMsgLostMove}, {12, Network::kMsgLostMove},
        {42, Network::kMsgLostKill}};
    EXPECT_EQ(creatures.m_applied, expected);
    EXPECT_EQ(creatures.m_sizes, (std::vector<size_t>{34, 34, 34, 9}));
    EXPECT_EQ(creatures.m_spawns, 0);
}

}  // namespace
