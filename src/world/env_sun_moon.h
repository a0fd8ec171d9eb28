#pragma once
// The sun and the moon: textured quads 2.5 units out along their own +z, turned across the sky by the time of day
// (the moon opposite the sun, both tilted by an eighth of a turn). Their materials read a brightness: the day factor
// for the sun, one minus it for the moon. Main thread only.

#include <numbers>

#include "core/sky_patches.h"
#include "world/drawn_object.h"

namespace Multiverse {

class CEnvBillboard : public CDrawnObject {
public:
    static constexpr float kDistance = 2.5f;
    static constexpr float kTilt = std::numbers::pi_v<float> / 8.0f;

    // Builds the quad of the half-size, looks the material up by name and creates the renderer.
    void BuildQuad(float halfSize, const char* materialName, const char16_t* debugName);
    // Turns the quad to the time angle plus the offset (radians) about x, with the tilt about z.
    void TurnTo(float timeAngle, float offset);
    // Adds the directions of the quad as turned, widened by the margin (radians), to the sky's patches.
    void AddTo(App::SkyPatches& sky, float margin) const;

    // The fourth value of the material's parameter block.
    float m_brightness = 0.0f;
    float m_halfSize = 0.0f;
};

class CEnvSun final : public CEnvBillboard {
public:
    static constexpr float kHalfSize = 0.25f;

    void Init() override { BuildQuad(kHalfSize, "env_sun_default", u"Sun"); }
    void Load() override;
    void Reset() override;
    void Render() override { Draw(); }
    // At the time angle, as bright as the day.
    void Turn(float timeAngle, float dayFactor);
};

class CEnvMoon final : public CEnvBillboard {
public:
    static constexpr float kHalfSize = 0.2f;

    void Init() override { BuildQuad(kHalfSize, "env_moon_default", u"Moon"); }
    void Reset() override { PlaceAtOrigin(Math::kVecZero); }
    // As bright as the night.
    void Render() override;
    void Turn(float timeAngle) { TurnTo(timeAngle, std::numbers::pi_v<float> / 2.0f); }
};

class CEnvSunMoon : public IObject {
public:
    void Init() override;
    void Load() override;
    void Reset() override;
    void Render() override;
    void Release() override;
    // Both turned to the time of day (hours).
    void Turn(float hours, float dayFactor);

    CEnvSun m_sun;
    CEnvMoon m_moon;
    CEnvDayNight* m_dayNight = nullptr;
};

}  // namespace Multiverse
