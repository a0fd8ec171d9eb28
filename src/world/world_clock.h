#pragma once
// The calendar of a played world: one real second is one game minute. Each side advances its own clock every
// frame; the host's is the reference, stored in the universe file, sent to a player who becomes ready and to every
// client at the start of each game day.
//
// Threads: Update runs on the main thread under the clock lock (exclusive); the client's clock message writes
// under it exclusively; readers copy the 14-byte record under it shared. Nothing that takes the lock is called
// while it is held, so the day-start message goes out after the lock is released.

#include <cstdint>
#include <shared_mutex>

#include "core/object.h"
#include "world/world_time.h"

namespace Network {
class CVoskNetwork;
}

namespace Multiverse {

struct WorldClockPingPacket;

class CWorldClock : public IObject {
public:
    static bool IsLeapYear(int32_t year);

    void Reset() override;
    // Advance by the frame's delta.
    void Update() override;
    // Advance by a delta; true when a new day began.
    bool Advance(float delta);

    WorldTime Read() const;
    void Write(const WorldTime& time);
    // The clock message's record and back.
    void ReadInto(WorldClockPingPacket& packet) const;
    void WriteFrom(const WorldClockPingPacket& packet);

    Network::CVoskNetwork* m_endpoint = nullptr;

private:
    mutable std::shared_mutex m_lock;
    WorldTime m_time;
};

}  // namespace Multiverse
