#pragma once
// A pawn's mining laser: the block it strikes and for how long. Every machine runs the laser of every pawn, so each
// shows every beam's progress (a break mark per frame and the breaking loop at the block); only the striking
// player's own machine breaks the block when the time reaches the block's hardness, and asks the host to confirm.
//
// Threads: every operation runs under the owning pawn's lock (Update on the main thread, strikes from the network
// threads as well).

#include <cstdint>

#include "core/object.h"
#include "core/ring_queue.h"
#include "graphics/post_block_break.h"
#include "world/block_ref.h"

namespace Network {
class CVoskNetwork;
}

namespace Physics {
class CPhysicalWorld;
}

namespace Actors {

class CPawnItems;
class CPlayerAudio;

class CPlayerLaser : public IObject {
public:
    ~CPlayerLaser() override = default;

    // Stops the strike without telling anyone.
    void Reset() override;
    void Update() override;

    // Aims at a block: a new target starts from no time, the same target keeps its time. A local laser tells the
    // other side (message 18).
    void StartStrike(const Physics::BlockRef& hit);
    // False when nothing was struck; with sendAbort the others hear of it (message 19).
    bool StopStrike(bool sendAbort);

    // The pawn's registration.
    void SetOwner(int32_t playerId, bool local, Network::CVoskNetwork* pNetwork, CPawnItems* pInterface,
                  CPlayerAudio* pAudio);

    bool IsStriking() const { return m_target.m_blockId != 0; }
    const Physics::BlockRef& Target() const { return m_target; }
    float Elapsed() const { return m_elapsed; }
    // The seconds since the current target was taken up, by the clock rather than by frames: on a host whose
    // frames are slower than a block's hardness, the frames have counted little or nothing of a client's strike by
    // the time its break arrives.
    float SecondsStruck() const;
    bool IsLocal() const { return m_local != 0; }

    // Set by the registry: the block store the laser breaks in and the block-break pass's ring (none: no marks).
    Physics::CPhysicalWorld* m_blockStore = nullptr;
    CRingQueue<Graphics::BlockBreakMark>* m_breakMarks = nullptr;

private:
    static Physics::BlockRef NoTarget();
    bool IsHost() const;
    // The local player's strike action in either column of either scheme.
    static bool StrikeHeld();
    void BreakTarget();

    uint8_t m_local = 0;
    float m_elapsed = 0.0f;
    double m_struckAt = 0.0;
    int32_t m_playerId = 0;
    Physics::BlockRef m_target = NoTarget();
    CPawnItems* m_interface = nullptr;
    CPlayerAudio* m_audio = nullptr;
    Network::CVoskNetwork* m_network = nullptr;
};

}  // namespace Actors
