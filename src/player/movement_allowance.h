#pragma once
// How far the host lets a remote pawn move by the host's own clock. A client tells the host how far its pawn moved
// since its last movement record; a peer may send as many records as it likes, so each record's step is let through
// only as far as the allowance reaches, and what passes is spent. The allowance fills at the fastest speeds the
// movement rules allow (running on the level, a jump up, a fall at full speed down) and holds at most kWindow
// seconds of them: the records an honest client sent during a stall of its connection, arriving together, still
// pass whole, while a flood of records, or steady motion faster than the rules, is cut to those speeds.
//
// Used under its pawn's lock.

#include "core/math_types.h"

namespace Actors {

class CMovementAllowance {
public:
    // Running: the motor's healthy run speed, the fastest the level input moves a pawn.
    static constexpr float kLevelSpeed = 5.25f;
    // Up: a jump's start speed, and a vertical input at running speed on top.
    static constexpr float kRiseSpeed = 7.0f + kLevelSpeed;
    // Down: the top speed of a fall in air, and a vertical input at running speed on top.
    static constexpr float kFallSpeed = 25.0f + kLevelSpeed;
    // Seconds of motion at those speeds that may arrive at once after a stall.
    static constexpr double kWindow = 2.0;

    // Full again from the time given on (seconds of a steady clock).
    void Fill(double now);
    // The part of the step the allowance lets through at the time given: the level part shortened along its own
    // direction, the vertical part cut to what is left of the rise or the fall. What passes is spent.
    Math::Vector3 Take(const Math::Vector3& step, double now);

private:
    void Refill(double now);

    bool m_started = false;
    double m_time = 0.0;
    float m_level = 0.0f;
    float m_rise = 0.0f;
    float m_fall = 0.0f;
};

}  // namespace Actors
