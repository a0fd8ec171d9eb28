#pragma once
// What the creature handler needs of the creature registry on a client: a creature made from the host's record in a
// chunk the client holds, and the host's move and kill records applied to a registered creature.
//
// Threads: called on the endpoint's network thread.

#include <cstdint>
#include <span>

namespace Actors {
struct LostEntitySpawnPacket;
}

namespace Network {

class ICreatureLink {
public:
    virtual ~ICreatureLink() = default;

    // Nothing for a chunk the client does not hold or an id already registered.
    virtual void SpawnCreature(const Actors::LostEntitySpawnPacket& spawn) = 0;
    // The record of the message type (45: one 34-byte move record, 46: the kill record) applied to the creature;
    // nothing when no creature has the id.
    virtual void ApplyCreatureRecord(int32_t creatureId, uint32_t messageType, std::span<const uint8_t> record) = 0;
};

}  // namespace Network
