#include <gtest/gtest.h>

#include "audio/audio_listener.h"
#include "audio/audio_source.h"
#include "audio/recording_audio_device.h"
#include "audio/vosk_audio.h"
#include "network/player_records.h"
#include "network/wire_bytes.h"
#include "player/player_fixture.h"
#include "player/player_vitals.h"

namespace {

using namespace Actors;
using namespace PlayerTest;

constexpr size_t kLevelAt = 10;
constexpr size_t kCountdownAt = 14;

// Vitals of a pawn on an endpoint, stepped in whole frames of 1/60 s at a fixed place.
class Vitals : public PlayerTestBase {
protected:
    void Own(CPlayerVitals& vitals, Network::CVoskNetwork* pNetwork, bool local)
    {
        vitals.SetWorld(&m_world);
        vitals.SetOwner(3, local, pNetwork);
        vitals.Init();
    }
    static void Run(CPlayerVitals& vitals, float seconds)
    {
        const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int n = 0; n < frames; ++n) {
            vitals.Update({0.5f, 20.0f, 0.5f, 1.0f});
        }
    }
    static float At(const CPlayerVitals& vitals, size_t offset) { return Network::GetF32(vitals.Record().data() + offset); }
    static void SetLevel(CPlayerVitals& vitals, float level)
    {
        auto record = vitals.Record();
        Network::PutF32(record.data() + kLevelAt, level);
        vitals.ApplyRecord(record);
    }

    CRecordingHost m_host;
    CRecordingClient m_client;
};

TEST_F(Vitals, TheLevelRisesWithoutSignalByTheSourcesNearnessAndFallsWithIt)
{
    struct Case {
        const char* name;
        float signal;
        bool source;  // a source at the pawn's own cell (proximity 1)
        float start;
        float after;  // after 9 s
    };
    const Case cases[] = {
        {"no signal, no source: 1/90 per second", 0.0f, false, 0.0f, 0.1f},
        {"no signal at a source: 1/1200 per second", 0.0f, true, 0.0f, 9.0f / 1200.0f},
        {"full signal: 0.1 per second down", 1.0f, false, 0.95f, 0.05f},
        {"half signal, clamped at 0", 0.5f, false, 0.3f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerVitals vitals;
        Own(vitals, &m_host, true);
        if (c.source) {
            vitals.AddSignalSource({0, 20, 0}, 1);
        }
        SetLevel(vitals, c.start);
        vitals.WriteInputs(c.signal, 0.0f);
        Run(vitals, 9.0f);
        EXPECT_NEAR(vitals.Level(), c.after, 1e-4f);
        EXPECT_TRUE(vitals.IsAlive());
    }
}

TEST_F(Vitals, AtLevelOneTheCountdownRunsFifteenSecondsThenTheHostsPawnDies)
{
    CPlayerVitals vitals;
    Own(vitals, &m_host, true);
    vitals.WriteInputs(0.0f, 0.0f);
    SetLevel(vitals, 1.0f);
    Run(vitals, 10.0f);
    EXPECT_NEAR(At(vitals, kCountdownAt), 5.0f, 1e-3f);
    EXPECT_EQ(vitals.Record()[1], 1);
    // Below 1 it refills at 1 per second.
    vitals.WriteInputs(1.0f, 0.0f);
    Run(vitals, 2.0f);
    EXPECT_NEAR(At(vitals, kCountdownAt), 7.0f, 1e-3f);
    EXPECT_EQ(vitals.Record()[1], 0);
    vitals.WriteInputs(0.0f, 0.0f);
    SetLevel(vitals, 1.0f);
    Run(vitals, 7.0f);
    EXPECT_TRUE(vitals.IsAlive());
    Run(vitals, 0.05f);
    EXPECT_FALSE(vitals.IsAlive());
    EXPECT_EQ(m_host.Count(Network::kMsgVitalsKill), 1u);
}

TEST_F(Vitals, AClientAsksForItsDeathOnceAndStaysAliveUntilTheHostAnswers)
{
    CPlayerVitals vitals;
    Own(vitals, &m_client, true);
    vitals.WriteInputs(0.0f, 0.0f);
    SetLevel(vitals, 1.0f);
    Run(vitals, 20.0f);
    EXPECT_TRUE(vitals.IsAlive());
    EXPECT_EQ(m_client.Count(Network::kMsgVitalsKill), 1u);
    EXPECT_EQ(At(vitals, kCountdownAt), 0.0f);
    // The host's level correction applies only beyond 0.05.
    vitals.CorrectLevel(0.96f);
    EXPECT_EQ(vitals.Level(), 1.0f);
    vitals.CorrectLevel(0.94f);
    EXPECT_EQ(vitals.Level(), 0.94f);
}

TEST_F(Vitals, AfflictionsSetInOneSecondRollsAboveTheThresholdAndHealAfterTheirCounter)
{
    // Draws of 0 make every roll succeed and the recovery counter its shortest, 5 s.
    m_world.m_random = [] { return uint64_t{0}; };
    CPlayerVision vision;
    EXPECT_EQ(vision.RollOnset(0.6f, 1.0f, m_world.m_random), 0u);
    EXPECT_EQ(vision.RollOnset(0.9f, 0.5f, m_world.m_random), 0u);
    EXPECT_EQ(vision.RollOnset(0.9f, 0.5f, m_world.m_random), 1u);
    // Level 0: the counter gains a full dt each second; 5 s to heal, interrupted by 0.6 it starts over.
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(vision.RollRecovery(0.0f, 1.0f, m_world.m_random), 0u);
    }
    EXPECT_EQ(vision.RollRecovery(0.6f, 1.0f, m_world.m_random), 0u);
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(vision.RollRecovery(0.0f, 1.0f, m_world.m_random), 0u);
    }
    EXPECT_EQ(vision.RollRecovery(0.0f, 1.0f, m_world.m_random), 1u);
    EXPECT_FALSE(vision.IsAfflicted());

    // On the host, a joined player's new mask goes to every client.
    CPlayerVitals vitals;
    Own(vitals, &m_host, false);
    SetLevel(vitals, 1.0f);
    vitals.WriteInputs(0.0f, 0.0f);
    Run(vitals, 1.05f);
    const auto damage = m_host.Of(Network::kMsgVitalsDamage);
    ASSERT_EQ(damage.size(), 1u);
    PlayerVitalsDamagePacket mask;
    ASSERT_TRUE(mask.Read(damage[0].body));
    EXPECT_EQ(mask.m_afflictions, 15u);
}

// The film grain the local player's vision writes each frame: a clean picture only at full signal and level 0; with
// no signal at all the picture already shows static (the third strength) before the level rises, and an afflicted
// vision is far grainier.
TEST_F(Vitals, VisionGrainShowsStaticWithoutSignalAndGrowsWithTheLevelAndTheAffliction)
{
    struct Case {
        bool afflicted;
        float level;
        float signal;
        float grain[3];
    };
    const Case cases[] = {
        {false, 0.0f, 1.0f, {0.0f, 0.0f, 0.0f}},
        {false, 0.0f, 0.0f, {0.0f, 0.0025f, 0.125f}},
        {false, 0.5f, 0.5f, {0.025f, 0.0025f, 0.21875f}},
        {false, 1.0f, 0.0f, {0.05f, 0.00625f, 0.5f}},
        {true, 0.6f, 0.2f, {0.26f, 0.01f, 1.2f}},
        {true, 1.0f, 0.0f, {0.4875f, 0.01875f, 2.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "afflicted " << c.afflicted << ", level " << c.level << ", signal "
                                        << c.signal);
        CPlayerVision vision;
        if (c.afflicted) {
            vision.SetAfflicted();
        }
        float grain[3] = {-1.0f, -1.0f, -1.0f};
        vision.Grain(c.level, c.signal, grain);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(grain[i], c.grain[i], 1e-6f) << i;
        }
    }
}

// The local player hears its vitals through the audio engine: the listener's reverb follows its hearing, the noise
// loop its level, and another player's death is heard where it happens.
TEST_F(Vitals, HearingSwitchesTheReverbTheLevelSoundsTheNoiseAndOthersDeathsAreHeard)
{
    TestAudio::CRecordingAudio audio;
    Audio::CVoskAudio& engine = Audio::CVoskAudio::Get();
    engine.m_listener = audio.m_listener;
    engine.Init();
    audio.m_device->m_chainCalls.clear();

    CPlayerVitals local;
    Own(local, &m_client, true);
    local.SetAfflictionMask(2);
    Run(local, 2.0f / 60.0f);
    EXPECT_EQ(engine.m_reverbOn, 1);
    local.SetAfflictionMask(0);
    Run(local, 2.0f / 60.0f);
    EXPECT_EQ(engine.m_reverbOn, 0);
    EXPECT_EQ(audio.m_device->m_chainCalls, (std::vector<std::string>{"enable 0", "disable 0"}));

    EXPECT_FALSE(engine.m_noise->IsPlaying());
    SetLevel(local, 0.9f);
    Run(local, 1.0f / 60.0f);
    EXPECT_TRUE(engine.m_noise->IsPlaying());
    local.Release();
    EXPECT_FALSE(engine.m_noise->IsPlaying());

    CPlayerVitals other;
    Own(other, &m_client, false);
    other.Die({3.0f, 0.0f, 4.0f, 1.0f});
    EXPECT_TRUE(engine.m_playerPool.m_deaths[0].m_source->IsPlaying());
    EXPECT_EQ(engine.m_playerPool.m_counter, 1u);

    engine.Release();
    engine.m_listener = nullptr;
}

}  // namespace
