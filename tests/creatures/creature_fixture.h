#pragma once
// What the creature tests share: the player tests' block world (four live chunk columns with a stone floor whose
// top is at y = 11), a recording host endpoint, a player registry with pawns placed by the test, a creature
// registry on them with its random draws fixed, and the job pool running so creatures build their models.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "creatures/corrupt_source.h"
#include "creatures/lost.h"
#include "creatures/lost_sound.h"
#include "player/life.h"
#include "player/player_fixture.h"
#include "world/world_fixture.h"

namespace CreatureTest {

// The draws every creature of the tests takes, as fractions of 2^64, in a ring (0.75, 0.5, 0.25 unless a test sets
// others: wander targets toward -x and +z, over the loaded columns).
void SetDraws(const std::vector<double>& units);
uint64_t NextDraw();

// Counts the sounds creatures ask for.
class CCountingAudio : public Actors::ILostAudio {
public:
    class CLoop : public Actors::ILostSound {
    public:
        void Play() override { m_playing = true; }
        void SetVolume(float volume) override { m_volume = volume; }
        void SetPitch(float pitch) override { m_pitch = pitch; }
        void Update() override {}
        bool IsFadingOut() const override { return m_fadeRate > 0.0f; }
        void FadeOut(float rate) override { m_fadeRate = rate; }

        bool m_playing = false;
        float m_volume = 0.0f;
        float m_pitch = 1.0f;
        float m_fadeRate = 0.0f;
    };

    std::unique_ptr<Actors::ILostSound> CreateLoop(CGameObject&) override { return std::make_unique<CLoop>(); }
    void PlayDeath(const Math::Vector4&) override { m_deaths.fetch_add(1); }

    std::atomic<int> m_deaths{0};
};

class CreatureTestBase : public PlayerTest::PlayerTestBase {
protected:
    void SetUp() override;
    void TearDown() override;

    // A creature made by the registry at the point, its model built; listed in its column as a chunk's file or
    // random tick would list it.
    Actors::CCorruptSource* Make(const Math::Vector4& position, bool listed = true);
    static void WaitForModel(Actors::CCorruptSource& creature);
    // Frames of the creature registry.
    void Frames(int count, float dt = kFrame);
    // A pawn at the point, in the player registry.
    Life::PawnPtr AddPawn(uint32_t id, const Math::Vector4& position);
    bool Lists(int cx, int cz, const Actors::CLostActor& creature) const;

    WorldTest::LoaderScope m_loader;
    PlayerTest::CRecordingHost m_host;
    CCountingAudio m_audio;
    std::atomic<int32_t> m_meshedColumns{1000};
    Life::CLife m_life;
    Life::CLost m_lost{m_life};
};

}  // namespace CreatureTest
