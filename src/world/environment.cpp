/*
 * Turns the world clock and the player's nearness to a signal source into the light, fog, sky and
 * ambience of a frame. Update gathers the inputs and Advance does the work: the day factor comes
 * first, since the records, colours, sky patches and volume derive from it. The results wait until
 * the lighting pass fetches them through the reader that Start installs and Stop removes. Init
 * wires the shared day-night pointer into the parts and so has to run before Load; Release goes
 * through them in the reverse order of Load.
 */
#include "world/environment.h"

#include <algorithm>

#include "core/frame_context.h"
#include "game/game_info.h"
#include "graphics/post_inputs.h"

namespace Multiverse {

namespace {

Math::Vector4 Lerp(const Math::Vector4& a, const Math::Vector4& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

constexpr Math::Vector4 kNightColour1{0.3625f, 0.4f, 0.4375f, 1.0f};
constexpr Math::Vector4 kDayColour1{0.8f, 0.8f, 0.8f, 1.0f};
constexpr Math::Vector4 kGrey1{0.35f, 0.35f, 0.35f, 1.0f};
constexpr Math::Vector4 kNightColour2{0.45f, 0.5f, 0.55f, 1.0f};
constexpr Math::Vector4 kDayColour2{1.1f, 1.1f, 1.1f, 1.0f};
constexpr Math::Vector4 kGrey2{0.45f, 0.45f, 0.45f, 1.0f};

}  // namespace

float TimeOfDay(const WorldTime& time)
{
    // 6:30 with half the minute gone gives 6 + 30.5 / 60, about 6.508.
    return static_cast<float>(time.m_hour) + (static_cast<float>(time.m_minute) + time.m_fraction) / 60.0f;
}

// Each half of the day has its own ramp: 6.0 gives (6 - 5) / 2 = 0.5 rising, and 18.5 gives 1 -
// 0.75 = 0.25 falling. The clamps hold the value flat outside the ramps.
float DayFactor(float hours)
{
    if (hours < 12.0f) {
        return std::clamp((hours - 5.0f) / (7.0f - 5.0f), 0.0f, 1.0f);
    }
    return 1.0f - std::clamp((hours - 17.0f) / (19.0f - 17.0f), 0.0f, 1.0f);
}

void CEnvLighting::SetColours(float dayFactor, float proximity)
{
    // Proximity is the outer blend, so at 0 the grey stands alone whatever the hour.
    m_colour1 = Lerp(kGrey1, Lerp(kNightColour1, kDayColour1, dayFactor), proximity);
    m_colour2 = Lerp(kGrey2, Lerp(kNightColour2, kDayColour2, dayFactor), proximity);
}

void CEnvFog::SetDistances(bool enabled, uint32_t viewDistance)
{
    m_enabled = enabled ? 1 : 0;
    // A view distance of 10 ends the fog at 10 * 16 - 32 = 128 and starts it at 64.
    m_end = static_cast<float>(viewDistance) * 16.0f - 32.0f;
    m_start = m_end * 0.5f;
}

void CEnvFog::SetRecords(float dayFactor, float proximity)
{
    m_fogRecord = {m_start, m_end, m_enabled != 0 ? 1.0f : 0.0f, 1.0f};
    m_skyRecord = {dayFactor, proximity, 0.0f, 0.0f};
}

float CEnvAudio::AmbienceVolume(float dayFactor, const App::CGameSettings& settings)
{
    const App::AudioSettings& audio = settings.m_audio.m_pending;
    // Mute wins over the levels. With both levels at 1, full night plays at kBaseVolume.
    const float ambience = audio.m_mute != 0 ? 0.0f : audio.m_master * audio.m_category[0];
    return (1.0f - dayFactor) * ambience * kBaseVolume;
}

void CEnvAudio::Load()
{
    if (m_sound != nullptr) {
        m_sound->Load();
    }
}

void CEnvAudio::Play(float dayFactor, const App::CGameSettings& settings)
{
    m_volume = AmbienceVolume(dayFactor, settings);
    if (m_sound != nullptr) {
        // The volume is set before the start so that the sound does not begin at an old loudness.
        m_sound->SetVolume(m_volume);
        m_sound->Update();
        if (m_started == 0) {
            m_sound->Start();
        }
    }
    m_started = 1;
}

void CEnvAudio::Stop()
{
    if (m_sound != nullptr) {
        m_sound->StopTails();
    }
    m_started = 0;
}

void CEnvAudio::Release()
{
    if (m_sound != nullptr) {
        m_sound->Release();
    }
}

void CEnvironment::Init()
{
    const App::CGameSettings& settings = App::CGameInfo::Get().m_settings;
    m_fog.SetDistances(settings.m_video.m_committed.m_fog != 0, settings.m_viewDistance);
    m_particles.Init();
    m_stars.Init();
    m_sunMoon.Init();
    // These point into this object, so it must stay at one address while its parts are in use.
    m_lighting.m_dayNight = &m_dayNight;
    m_fog.m_dayNight = &m_dayNight;
    m_audio.m_dayNight = &m_dayNight;
    m_stars.m_dayNight = &m_dayNight;
    m_sunMoon.m_dayNight = &m_dayNight;
}

void CEnvironment::Load()
{
    m_particles.Load();
    m_audio.Load();
    m_stars.Load();
    m_sunMoon.Load();
}

void CEnvironment::Reset()
{
    m_particles.Reset();
    m_stars.Reset();
    m_sunMoon.Reset();
}

void CEnvironment::Start()
{
    m_particles.Start();
    // The reader holds a bare this, so Stop has to clear it before the environment goes away.
    Graphics::SetEnvironmentReader([this](Graphics::EnvironmentRecords& records) {
        FillRecords(records);
        return true;
    });
}

void CEnvironment::Update()
{
    const WorldTime time = m_readClock ? m_readClock() : WorldTime{};
    m_proximity = m_sourceProximity ? m_sourceProximity() : 1.0f;
    Advance(time, App::CFrameContext::Get().m_frameClock.m_delta, m_proximity, App::CGameInfo::Get().m_settings);
}

void CEnvironment::Advance(const WorldTime& time, float delta, float proximity, const App::CGameSettings& settings)
{
    const float hours = TimeOfDay(time);
    const float day = DayFactor(hours);
    m_hour = time.m_hour;
    m_dayNight.m_dayFactor = day;
    m_proximity = proximity;

    // Worked out again each frame so that changed settings take effect, and before SetRecords,
    // which copies the distances.
    m_fog.SetDistances(settings.m_video.m_committed.m_fog != 0, settings.m_viewDistance);
    m_fog.SetRecords(day, proximity);
    m_lighting.SetColours(day, proximity);
    m_particles.m_dust.Follow(settings.m_video.m_committed.m_softParticles != 0);

    // The turns come before the patches are gathered, because those are taken from the objects as
    // turned.
    m_stars.Turn(delta);
    m_sunMoon.Turn(hours, day);
    // An object at brightness 0 leaves nothing where it is drawn; the others may show wherever nothing hides them.
    m_skyPatches.Clear();
    // During dawn and dusk, with the factor strictly between 0 and 1, both discs are added.
    if (day > 0.0f) {
        m_sunMoon.m_sun.AddTo(m_skyPatches, kSkyMargin);
    }
    if (day < 1.0f) {
        m_sunMoon.m_moon.AddTo(m_skyPatches, kSkyMargin);
    }
    m_stars.AddShowing(m_skyPatches, 1.0f - day, kSkyMargin);

    m_audio.Play(day, settings);
}

void CEnvironment::Render()
{
    m_stars.m_params[0] = m_proximity;
    m_stars.Render();
    m_sunMoon.Render();
}

void CEnvironment::Stop()
{
    m_particles.Stop();
    m_audio.Stop();
    Graphics::SetEnvironmentReader({});
}

void CEnvironment::FillRecords(Graphics::EnvironmentRecords& records) const
{
    const auto copy = [](const Math::Vector4& from, float (&to)[4]) {
        to[0] = from.x;
        to[1] = from.y;
        to[2] = from.z;
        to[3] = from.w;
    };
    copy(m_fog.m_fogRecord, records.fog);
    copy(m_fog.m_skyRecord, records.sky);
    copy(m_lighting.m_colour1, records.colour1);
    copy(m_lighting.m_colour2, records.colour2);
    records.hour = m_hour;
    // A pointer, not a copy: the patches belong to the environment and the next Advance rewrites
    // them.
    records.skyPatches = &m_skyPatches;
}

void CEnvironment::Release()
{
    m_sunMoon.Release();
    m_stars.Release();
    m_audio.Release();
    m_particles.Release();
}

}  // namespace Multiverse
