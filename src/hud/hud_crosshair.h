#pragma once
// The crosshair: a small textured sprite at the centre of the screen while the player is playing. Main thread.

#include "core/object.h"
#include "ui/sprite.h"

namespace Actors {

class CHUDCrosshair : public IObject {
public:
    // 7.5 × 7.5 px.
    static constexpr float kSize = 0.75f;

    CHUDCrosshair() = default;
    ~CHUDCrosshair() override = default;

    void Init() override;
    // Centred and sized against the viewport; the centre does not move with the window, so no resize is needed.
    void Load() override;
    // Only while playing (game state 0).
    void Render() override;
    void Release() override { m_sprite.Release(); }

    UI::CUISprite m_sprite;
};

}  // namespace Actors
