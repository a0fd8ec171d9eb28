#pragma once
// The hum a pawn makes as it moves ("ambience_player"): a loop on the pawn that swells and rises in pitch with the
// pawn's speed, is lifted by a jump and dies away while the pawn is dead. Every pawn has one, so other players are
// heard walking nearby.
//
// Threads: the pawn's thread (the main thread), under the pawn's lock.

#include "audio/looping_sound.h"
#include "core/math_types.h"

class CGameObject;

namespace Audio {

class CPawnMotionSound {
public:
    static constexpr float kStill = 1e-4f;          // slower than this counts as standing
    static constexpr float kBaseLevel = 0.025f;     // share of the effects volume while standing
    static constexpr float kSpeedLevel = 0.025f;    // further share at full speed
    static constexpr float kSpeedPitch = 0.025f;    // pitch rise at full speed
    static constexpr float kJumpLevel = 0.03125f;   // share of the effects volume a jump lifts the loop to at least
    static constexpr float kJumpPitch = 1.009375f;  // pitch a jump lifts the loop to at least

    // Looping, positional, silent at first, fully 3-D with a pan blend of 0.125, gone at 24 units.
    void Create(CGameObject& pawn);
    void Release() { m_loop.Release(); }

    // Once a frame: the pawn's velocity gives s = clamp(|v| / 10, 0, 1); a loop that stopped plays again; the
    // volume moves toward effects x (0.025 + 0.025 s), 0 while dead, and the pitch toward 1 + 0.025 s, each by the
    // frame time's share of the way; then the loop's own update.
    void Update(const Math::Vector4& velocity, bool alive, float dt);
    // A jump out of the water: volume at least 0.03125 x effects, pitch at least 1.009375.
    void Raise();

    CLoopingSound m_loop;
};

}  // namespace Audio
