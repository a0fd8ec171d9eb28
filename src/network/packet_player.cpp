/*
 * Sorts player messages by type and turns each into calls on m_link, which reaches the pawns. On a
 * client the introduction goes to the link unread, a leave is checked by its size, and the other
 * bodies must first parse as their record. On the host the pawn is chosen by the connection's id,
 * not by an id in the body. True means the type is claimed, even when the body was malformed or no
 * pawn matched; false is left for types that side does not handle.
 */
#include "network/packet_player.h"

#include <algorithm>
#include <vector>

#include "network/player_link.h"
#include "network/player_records.h"
#include "network/vosk_network.h"
#include "network/wire_bytes.h"

namespace Network {

namespace {

// The pawn record kinds of the messages (the player registry's numbering).
constexpr int32_t kKindTransform = 2;
constexpr int32_t kKindMovement = 4;
constexpr int32_t kKindAction = 7;

// A body as received or as a pawn wrote it, sent on unchanged.
class CRawBody : public IPacketObj {
public:
    // Only a view is kept, so the bytes must outlive this object.
    explicit CRawBody(std::span<const uint8_t> body) : m_body(body) {}
    uint64_t GetSize() const override { return m_body.size(); }
    void Write(uint8_t* out) const override { std::copy(m_body.begin(), m_body.end(), out); }
    bool Read(std::span<const uint8_t>) override { return false; }

private:
    std::span<const uint8_t> m_body;
};

}  // namespace

bool CPacketPlayer::ReceiveOnClient(const Packet& packet, bool& /*consumed*/)
{
    const std::span<const uint8_t> body = packet.Body();
    switch (packet.m_type) {
    case kMsgPlayerNew:
        m_link->AddRemotePlayer(body, m_network);
        return true;
    case kMsgPlayerLeft:
        // GetU32 takes a bare pointer, so the size is tested first; a body of 3 or 5 bytes removes
        // nobody.
        if (body.size() == 4) {
            m_link->RemoveRemotePlayer(GetU32(body.data()));
        }
        return true;
    case kMsgPlayerAction: {
        Actors::PlayerActionPacket action;
        // The record serves to check the body and give the id; the link gets the body itself.
        if (action.Read(body)) {
            m_link->ApplyPlayerPacket(static_cast<uint32_t>(action.m_playerId), kKindAction, body);
        }
        return true;
    }
    case kMsgRigidTransform: {
        Actors::RigidTransformPacket transform;
        if (transform.Read(body)) {
            m_link->ApplyPlayerPacket(static_cast<uint32_t>(transform.m_playerId), kKindTransform, body);
        }
        return true;
    }
    case kMsgVitalsDamage: {
        Actors::PlayerVitalsDamagePacket damage;
        if (damage.Read(body)) {
            m_link->SetAfflictions(static_cast<uint32_t>(damage.m_playerId), damage.m_afflictions);
        }
        return true;
    }
    case kMsgVitalsPing: {
        Actors::PlayerVitalsPingPacket level;
        if (level.Read(body)) {
            m_link->CorrectLevel(level.m_playerId, level.m_signal);
        }
        return true;
    }
    case kMsgVitalsKill: {
        Actors::PlayerVitalsKillPacket kill;
        if (kill.Read(body)) {
            m_link->ApplyKill(kill);
        }
        return true;
    }
    case kMsgReestablish: {
        Actors::PlayerReestablishPacket respawn;
        if (respawn.Read(body)) {
            m_link->ApplyRespawn(static_cast<uint32_t>(respawn.m_playerId), respawn.m_position);
        }
        return true;
    }
    default:
        return false;
    }
}

bool CPacketPlayer::ReceiveOnServer(int32_t client, const Packet& packet, bool& /*consumed*/)
{
    const auto sender = static_cast<uint32_t>(client);
    const std::span<const uint8_t> body = packet.Body();
    switch (packet.m_type) {
    case kMsgPlayerAction:
        // The body names its sender (the validation step wrote the sender's id over it).
        if (m_link->ApplyPlayerPacket(sender, kKindAction, body)) {
            // Reached only when the link applied the action. In this mode the target is the client
            // to leave out, here the sender.
            const CRawBody relay(body);
            m_network->Send(kMsgPlayerAction, &relay, kSendAllButTarget, client);
        }
        return true;
    case kMsgRigidMovement: {
        std::vector<uint8_t> transform;
        // The movement must be applied before the transform is read back, so what goes out is the
        // host's result and not the client's bytes. It goes to everyone, the mover included.
        if (m_link->ApplyPlayerPacket(sender, kKindMovement, body) && m_link->WriteTransform(sender, transform)) {
            const CRawBody relay(transform);
            m_network->Send(kMsgRigidTransform, &relay, kSendAll, -1);
        }
        return true;
    }
    // The body is not read: a client can ask only for its own pawn.
    case kMsgVitalsKill:
        m_link->KillOnRequest(sender);
        return true;
    case kMsgReestablish:
        m_link->RespawnOnRequest(sender);
        return true;
    default:
        return false;
    }
}

}  // namespace Network
