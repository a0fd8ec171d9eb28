#pragma once
// The host's keep-alive of one joined player: a ping to the player's client once a minute, which must be answered
// before the next one is due; a player that has not answered by then is disconnected. The host's ping handler keeps
// the send times, measures the answers and queues the disconnect; this part keeps the pawn's clock and the last
// round trip. It does nothing on clients and for the host's own pawn.
//
// Threads: Update and SendPing on the main thread, RecordRoundTrip on the host's network thread; all take m_lock.

#include <cstdint>
#include <shared_mutex>

#include "core/object.h"

namespace Network {
class CVoskNetwork;
}

namespace Actors {

class CPlayerPing : public IObject {
public:
    static constexpr float kInterval = 60.0f;

    ~CPlayerPing() override = default;

    void Reset() override;
    void Update() override;

    void SetOwner(uint32_t playerId, bool local, Network::CVoskNetwork* pNetwork);
    // Sends one ping now (or, when the last one is unanswered, has the player disconnected).
    void SendPing();
    // The host's ping handler: the player answered.
    void RecordRoundTrip(float seconds);

    float RoundTrip() const;
    bool Outstanding() const;
    float Elapsed() const;

private:
    mutable std::shared_mutex m_lock;
    uint8_t m_local = 0;
    uint32_t m_playerId = 0;
    float m_elapsed = 0.0f;
    float m_roundTrip = 0.0f;
    uint8_t m_outstanding = 0;
    Network::CVoskNetwork* m_network = nullptr;
};

}  // namespace Actors
