#pragma once
// The atmosphere of a running world: the world clock becomes a day factor, which sets the fog and sky records and
// the two lighting colours the deferred lighting pass reads, the loudness of the night ambience, and the sky
// objects (stars, sun, moon, drifting dust). The universe owns one and forwards its phases. Main thread only; the
// world clock is copied out under its own lock by the reader the world installs.

#include <cstdint>
#include <functional>

#include "core/math_types.h"
#include "core/object.h"
#include "world/env_dust.h"
#include "world/env_stars.h"
#include "world/env_sun_moon.h"
#include "world/world_time.h"

namespace App {
class CGameSettings;
}

namespace Graphics {
struct EnvironmentRecords;
}

namespace Multiverse {

// The time of day in hours, minutes and the running minute included.
float TimeOfDay(const WorldTime& time);
// 0 at night (19:00 to 05:00), 1 by day (07:00 to 17:00), with linear dawn and dusk ramps of two hours.
float DayFactor(float hours);

class CEnvDayNight : public IObject {
public:
    float m_dayFactor = 0.0f;
};

// The two lighting colours: towards white by day and blue-grey by night, and towards plain grey far from every
// beacon and terminal.
class CEnvLighting : public IObject {
public:
    void SetColours(float dayFactor, float proximity);

    Math::Vector4 m_colour1;
    Math::Vector4 m_colour2;
    CEnvDayNight* m_dayNight = nullptr;
};

class CEnvFog : public IObject {
public:
    // Fog ends two chunks short of the view distance and starts halfway to its end.
    void SetDistances(bool enabled, uint32_t viewDistance);
    // The records the lighting pass reads: (start, end, enabled, 1) and (day factor, source proximity, 0, 0).
    void SetRecords(float dayFactor, float proximity);

    uint8_t m_enabled = 0;
    float m_one = 1.0f;
    float m_start = 0.0f;
    float m_end = 0.0f;
    Math::Vector4 m_fogRecord;
    Math::Vector4 m_skyRecord;
    CEnvDayNight* m_dayNight = nullptr;
};

// The night ambience's looping sound, filled in by the audio code; without one the night is silent.
class IEnvAmbience {
public:
    virtual ~IEnvAmbience() = default;
    // Sets the sound up and starts decoding it; a sound already set up stays as it is.
    virtual void Load() = 0;
    virtual void SetVolume(float volume) = 0;
    // The sound's own step of the frame.
    virtual void Update() = 0;
    virtual void Start() = 0;
    // Lets the playing sound end.
    virtual void StopTails() = 0;
    // Stops decoding and waits for it to end; a second call does nothing.
    virtual void Release() = 0;
};

// The night ambience: louder as the night falls, silent by day and while the audio is muted.
class CEnvAudio : public IObject {
public:
    static constexpr float kBaseVolume = 0.05f;

    static float AmbienceVolume(float dayFactor, const App::CGameSettings& settings);

    void Load() override;
    // One frame: the volume for the day factor, the sound's update, and its start on the first frame after Load
    // or Stop.
    void Play(float dayFactor, const App::CGameSettings& settings);
    // The playing sound ends; the next frame starts it again.
    void Stop() override;
    void Release() override;

    uint8_t m_started = 0;
    float m_volume = kBaseVolume;
    CEnvDayNight* m_dayNight = nullptr;
    IEnvAmbience* m_sound = nullptr;
};

class CEnvironment : public IObject {
public:
    // Radians kept between a sky object and the surfaces the 3-D pass may leave out around it.
    static constexpr float kSkyMargin = 0.01f;

    void Init() override;
    void Load() override;
    void Reset() override;
    // The dust starts, and the lighting pass reads this environment's records until Stop.
    void Start() override;
    // Reads the clock, the settings and the local player's nearness to a signal source, then Advance.
    void Update() override;
    void Render() override;
    void Stop() override;
    void Release() override;

    // One frame at the given time: day factor, fog, lighting, dust, the sky objects' turn and the ambience.
    void Advance(const WorldTime& time, float delta, float proximity, const App::CGameSettings& settings);
    // What the lighting pass reads: the fog and sky records, the two colours and the hour of the last update.
    void FillRecords(Graphics::EnvironmentRecords& records) const;

    CEnvLighting m_lighting;
    CEnvFog m_fog;
    CEnvParticles m_particles;
    CEnvAudio m_audio;
    CEnvStars m_stars;
    CEnvSunMoon m_sunMoon;
    CEnvDayNight m_dayNight;
    // Where the sky objects may show, as last turned: the sun by day, the moon by night, the stars the night shows.
    App::SkyPatches m_skyPatches;

    // Installed by the world: a copy of the world clock taken under its lock.
    std::function<WorldTime()> m_readClock;
    // Installed with the local pawn: its nearness (0-1) to the closest signal source. Without a pawn the world is
    // lit as if one stood by a source.
    std::function<float()> m_sourceProximity;
    float m_proximity = 1.0f;  // the value of the last update
    int32_t m_hour = 0;        // of the clock at the last update
};

}  // namespace Multiverse
