/*
 * Passes the host's creature messages to the link on a client. A spawn goes over as a parsed
 * record, moves and kills as raw bytes with the creature id and message type, so one link call
 * serves both.
 */
#include "network/packet_lost.h"

#include "network/creature_link.h"
#include "network/creature_records.h"

namespace Network {

namespace {

constexpr uint32_t kMsgLostUnused = 47;

}  // namespace

bool CPacketLost::ReceiveOnClient(const Packet& packet, bool& /*consumed*/)
{
    const std::span<const uint8_t> body = packet.Body();
    switch (packet.m_type) {
    case kMsgLostSpawn: {
        Actors::LostEntitySpawnPacket spawn;
        if (spawn.Read(body)) {
            m_link->SpawnCreature(spawn);
        }
        return true;
    }
    case kMsgLostMove: {
        Actors::LostEntityMovePacket moves;
        if (moves.Read(body)) {
            for (uint32_t n = 0; n < moves.m_count; ++n) {
                // Records have a fixed size, so record n starts at n * kSize. It is parsed here
                // just for the creature id; the link receives the bytes themselves.
                const std::span<const uint8_t> record =
                    moves.m_records.subspan(n * Actors::LostMoveRecord::kSize, Actors::LostMoveRecord::kSize);
                m_link->ApplyCreatureRecord(Actors::LostMoveRecord::Read(record.data()).m_creatureId, kMsgLostMove,
                                            record);
            }
        }
        return true;
    }
    case kMsgLostKill: {
        Actors::LostEntityKillPacket kill;
        if (kill.Read(body)) {
            m_link->ApplyCreatureRecord(kill.m_creatureId, kMsgLostKill, body);
        }
        return true;
    }
    // Claimed without effect, which ends the dispatch.
    case kMsgLostUnused:
        return true;
    default:
        return false;
    }
}

}  // namespace Network
