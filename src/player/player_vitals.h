#pragma once
// A pawn's signal-loss vitals: the level from 0 to 1 that rises while the pawn has no signal from a beacon or
// terminal and while creatures are near, and falls while it has signal; the 15-second countdown at level 1 that
// ends in death; and the four afflictions the host rolls above level 0.6. The host is authoritative for the
// afflictions, the deaths and the level; a client runs its own pawn's level between the host's corrections.
//
// Threads: the pawn's update on the main thread; the world client's inputs, the vitals messages (40 to 42, 49, 50)
// and the host's deaths on network threads. m_lock (the base's) guards every field; each vital's lock is taken
// inside it, never the other way round. Reset releases m_lock before it walks the universe's source-block map.

#include <cstdint>
#include <vector>

#include "core/math_types.h"
#include "player/pawn_parts.h"
#include "player/player_vital.h"

namespace Actors {

class CPlayerVitals : public CPawnVitals {
public:
    static constexpr float kCountdown = 15.0f;
    static constexpr float kRefreshPeriod = 1.0f;
    static constexpr float kPingPeriod = 5.0f;
    static constexpr float kSourceReach = 384.0f;

    // One signal source: its block's centre and the squared distance from the stored position.
    struct Source {
        float m_x = 0.0f;
        float m_y = 0.0f;
        float m_z = 0.0f;
        float m_distanceSquared = 0.0f;
    };

    CPlayerVitals();
    ~CPlayerVitals() override;

    void SetOwner(int32_t playerId, bool local, Network::CVoskNetwork* pNetwork) override;
    void SetWorld(const PawnWorld* pWorld) override;
    // Every vital's threshold, then Reset.
    void Init() override;
    // Alive, signal 1, level 0, countdown 15, no afflictions, timers at 0. On the host a joined player's sources
    // are refilled from the universe's map.
    void Reset() override;
    void Release() override;
    // Once per frame from the pawn's update.
    void Update(const Math::Vector4& position) override;
    // Bytes 0 to 17 of the record; the afflictions follow the record's mask, the vitals' own mask restarts at 0.
    void ApplyRecord(const std::array<uint8_t, kVitalsRecordSize>& record) override;
    void SetRespawnPoint(bool has, const Math::Vector3& cell) override;
    MotorSpeeds Speeds() const override;
    LinkInput PassLink(const LinkInput& input) override;
    float LinkFactor() const override;
    void AddSignalSource(const Math::VectorInt3& block, uint16_t blockId) override;
    void RemoveSignalSource(const Math::VectorInt3& block) override;
    void FindNearestSource() override;
    // A client's share of messages 40 and 41.
    void SetAfflictionMask(uint64_t mask) override;
    void CorrectLevel(float level) override;

    float Level() const;
    float Proximity() const;
    std::vector<Source> Sources() const;
    int64_t NearestIndex() const;
    CPlayerVision m_vision;
    CPlayerAuditory m_auditory;
    CPlayerMotor m_motor;
    CPlayerLink m_link;

protected:
    void DieLocked(const Math::Vector4& position) override;

private:
    bool IsHostLocked() const;
    void FindNearestLocked();
    void AddSourceLocked(const Math::VectorInt3& block);
    // The host's afflictions of one update, told to the head-up display (the local pawn) or to every client.
    void RollAfflictionsLocked(float level, float dt);
    // The local pawn's vital effects: grain, reverb, motor and link.
    void ApplyEffectsLocked(float level, float signal, float dt);
    void UpdateCountdownLocked(float level, float dt);
    uint64_t Draw() const;

    uint8_t m_local = 0;
    int32_t m_playerId = -1;
    Math::Vector4 m_position = Math::kVecZero;
    uint8_t m_respawnChanged = 0;
    Math::VectorInt3 m_respawnCell;
    float m_proximity = 0.0f;
    float m_refreshTime = 0.0f;
    float m_pingTime = 0.0f;
    float m_grainSecond = 0.0f;
    std::vector<Source> m_sources;
    int64_t m_nearest = -1;
    Network::CVoskNetwork* m_network = nullptr;
    const PawnWorld* m_world = nullptr;
};

}  // namespace Actors
