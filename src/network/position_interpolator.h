#pragma once
// Blends an object that another machine moves from where it is drawn toward the last received target and, when
// the next target is late, keeps it going the same way. Used under the owner's lock: targets are set on the
// network thread, steps run on the main thread.

#include "core/game_object.h"
#include "core/math_types.h"

namespace App {
class CFrameContext;
}

namespace Network {

class CPositionInterpolator {
public:
    // How far past its target a late target carries the object, in blends: each new target then starts at most
    // half the last blend away on the far side, so slow frames settle instead of swinging wider.
    static constexpr float kMaxT = 1.5f;

    explicit CPositionInterpolator(CGameObject* pObject);
    virtual ~CPositionInterpolator() = default;

    virtual void Reset();
    virtual void SetTarget(const Math::Vector4& position);
    virtual void SetTargetCurrent();
    // Place the object exactly on the target.
    virtual void Apply();
    // One frame of blending; past the target (t = 1) a late target is overshot along the same line up to kMaxT.
    virtual void Step();

    void SetClock(App::CFrameContext* pClock, float rate)
    {
        m_clock = pClock;
        m_rate = rate;
    }
    float T() const { return m_t; }

protected:
    void PlaceAt(const Math::Vector4& position);

    float m_t = 0.0f;
    CGameObject* m_object = nullptr;
    Math::Vector4 m_start;
    Math::Vector4 m_target;
    float m_rate = 1.0f;
    App::CFrameContext* m_clock = nullptr;
};

}  // namespace Network
