#pragma once
// The base of everything that lives in a world and crosses the network: player pawns and creatures. An actor enters
// and leaves the world, and keeps the records that travel for it, by packet kind.
//
// Threads: the id is set before registration and read from any thread.

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "core/game_object.h"

namespace Network {
class CVoskNetwork;
class IPacketObj;
}  // namespace Network

namespace Actors {

enum ActorKind : int32_t {
    kActorPlayerPawn = 1,
    kActorCreature = 2,
};

// The records a pawn knows, by the kind its GetPacket and ApplyPacket take.
enum PawnPacketKind : int32_t {
    kPacketTransform = 2,   // RigidTransformPacket, message 14
    kPacketMovement = 4,    // RigidMovementPacket, message 13
    kPacketConnect = 5,     // PlayerConnectPacket, message 4
    kPacketNewPlayer = 6,   // PlayerNewPacket, message 9
    kPacketAction = 7,      // PlayerActionPacket, message 12 (applied only)
};

class CActor : public CGameObject {
public:
    explicit CActor(int32_t kind) : m_kind(kind) {}
    ~CActor() override = default;

    virtual void Register() = 0;
    virtual void Deregister() = 0;
    // The record of the kind to one client (send mode 2).
    virtual void SendPacket(uint32_t messageType, int32_t packetKind, int32_t targetClient,
                            Network::CVoskNetwork& network) = 0;
    // The record of the kind as its body; nothing for a kind without a record.
    virtual void WritePacket(int32_t packetKind, std::vector<uint8_t>& out) = 0;
    // A received body of the kind; false when it does not read as that record.
    virtual bool ApplyPacket(int32_t packetKind, std::span<const uint8_t> body) = 0;
    virtual int32_t GetKind() const { return m_kind; }
    virtual void SetId(uint32_t id) { m_id.store(id); }
    virtual uint32_t GetId() const { return m_id.load(); }
    // The record of the kind, refreshed; null for a kind the actor does not send. The caller holds the actor's lock.
    virtual const Network::IPacketObj* GetPacket(int32_t packetKind) = 0;

protected:
    int32_t m_kind;
    std::atomic<uint32_t> m_id{0};
};

}  // namespace Actors
