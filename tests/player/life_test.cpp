#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>

#include "player/life.h"
#include "player/player_fixture.h"
#include "player/user_files.h"
#include "support/temp_folder.h"

namespace {

using namespace PlayerTest;
using namespace Actors;
using Life::CLife;
using Life::PawnPtr;

class PlayerRegistry : public PlayerTestBase {
protected:
    PawnPtr Pawn(uint32_t id)
    {
        PawnPtr pawn = m_life.MakeRemotePawn(id, u"p");
        return pawn;
    }

    CRecordingHost m_host;
    CLife m_life;
};

TEST_F(PlayerRegistry, ASecondPawnOfARegisteredIdIsRefusedAndNeverEntersTheWorld)
{
    PawnPtr first = Pawn(4);
    PawnPtr second = Pawn(4);
    EXPECT_TRUE(m_life.RegisterPlayer(first));
    EXPECT_FALSE(m_life.RegisterPlayer(second));
    EXPECT_EQ(m_life.FindPlayer(4), first);
    EXPECT_TRUE(first->IsRegistered());
    EXPECT_FALSE(second->IsRegistered());
    EXPECT_EQ(m_life.PlayerCount(), 1u);
    m_life.Stop();
}

TEST_F(PlayerRegistry, AnUnregisteredPawnLivesUntilTheMainThreadDeregistersItThenIsFreed)
{
    EXPECT_FALSE(m_life.UnregisterPlayer(7));
    EXPECT_EQ(m_life.QueuedDeregistrations(), 0u);

    std::weak_ptr<CPlayerPawn> watched;
    {
        PawnPtr pawn = Pawn(7);
        watched = pawn;
        ASSERT_TRUE(m_life.RegisterPlayer(pawn));
    }
    ASSERT_TRUE(m_life.UnregisterPlayer(7));
    EXPECT_FALSE(m_life.HasPlayer(7));
    EXPECT_EQ(m_life.QueuedDeregistrations(), 1u);
    ASSERT_FALSE(watched.expired());
    EXPECT_TRUE(watched.lock()->IsRegistered());
    m_life.ProcessDeregistrations();
    EXPECT_EQ(m_life.QueuedDeregistrations(), 0u);
    // Nothing keeps a pawn that left the world.
    EXPECT_TRUE(watched.expired());
}

// A burst of players who leave together is torn down a few a frame, not all in one; each counts as leaving (so the
// host keeps its name from joining again) until its files are written, which the registry's file saver does on its
// own thread.
TEST_F(PlayerRegistry, ABurstOfLeavesIsTornDownAFewAFrameAndEachLeavesOnlyOnceItsFilesAreWritten)
{
    TestSupport::CTempFolder folder;
    m_life.m_network = &m_host;
    m_life.m_world.m_savePlayerFiles = [&](CPlayerPawn& pawn) {
        const std::u16string name = u"p" + std::u16string(1, static_cast<char16_t>(u'a' + pawn.GetId()));
        m_life.m_fileSaver.Queue(pawn.GetId(), {UserFileSave{folder.WidePath(), folder.Wide("") + name, {1, 2, 3}}});
    };
    constexpr uint32_t kLeaving = 10;
    for (uint32_t id = 1; id <= kLeaving; ++id) {
        ASSERT_TRUE(m_life.RegisterPlayer(Pawn(id)));
        ASSERT_TRUE(m_life.UnregisterPlayer(id));
        EXPECT_TRUE(m_life.IsPlayerLeaving(id));
    }
    SetFrame(0.1f);
    m_life.Update();
    EXPECT_EQ(m_life.QueuedDeregistrations(), kLeaving - CLife::kLeavesPerFrame);
    while (m_life.QueuedDeregistrations() != 0) {
        m_life.Update();
    }
    m_life.m_fileSaver.Finish();
    for (uint32_t id = 1; id <= kLeaving; ++id) {
        EXPECT_FALSE(m_life.IsPlayerLeaving(id)) << id;
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / ("p" + std::string(1, static_cast<char>('a' + id))))) << id;
    }
    EXPECT_FALSE(m_life.IsPlayerLeaving(kLeaving + 1));
    m_life.Stop();
}

TEST_F(PlayerRegistry, StopDeregistersTheQueuedThenTheRegisteredAndLeavesNothing)
{
    PawnPtr queued = Pawn(1);
    PawnPtr staying = Pawn(2);
    ASSERT_TRUE(m_life.RegisterPlayer(queued));
    ASSERT_TRUE(m_life.RegisterPlayer(staying));
    ASSERT_TRUE(m_life.UnregisterPlayer(1));
    m_life.Stop();
    EXPECT_FALSE(queued->IsRegistered());
    EXPECT_FALSE(staying->IsRegistered());
    EXPECT_EQ(m_life.PlayerCount(), 0u);
    EXPECT_EQ(m_life.QueuedDeregistrations(), 0u);
}

// A leaving pawn's parts are freed over the frames after it left; the heap they leave behind goes back to the system
// every 20 s while players leave and for a minute after the last one, and not while nobody leaves.
TEST_F(PlayerRegistry, AfterPlayersLeaveTheHeapIsGivenBackForAMinute)
{
    int givenBack = 0;
    m_life.m_world.m_giveBackHeap = [&] { ++givenBack; };
    SetFrame(1.0f);
    const auto seconds = [&](int count) {
        for (int i = 0; i < count; ++i) {
            m_life.Update();
        }
    };
    seconds(100);
    EXPECT_EQ(givenBack, 0);

    ASSERT_TRUE(m_life.RegisterPlayer(Pawn(3)));
    ASSERT_TRUE(m_life.UnregisterPlayer(3));
    seconds(1);
    EXPECT_EQ(givenBack, 1);
    seconds(19);
    EXPECT_EQ(givenBack, 1);
    seconds(1);
    EXPECT_EQ(givenBack, 2);
    seconds(200);
    EXPECT_EQ(givenBack, 4);
    m_life.Stop();
}

TEST_F(PlayerRegistry, StartRegistersTheLocalPawnOnlyOnTheHost)
{
    m_life.m_world = m_world;
    m_life.Init();
    CRecordingClient client;
    m_life.m_network = &client;
    m_life.Reset();
    m_life.Start();
    EXPECT_EQ(m_life.PlayerCount(), 0u);
    EXPECT_TRUE(m_life.LocalPawn()->IsLocal());
    m_life.Stop();

    m_life.m_network = &m_host;
    m_life.Reset();
    m_life.Start();
    EXPECT_EQ(m_life.FindPlayer(0), m_life.LocalPawn());
    EXPECT_TRUE(m_life.LocalPawn()->IsRegistered());
    m_life.Stop();
    EXPECT_FALSE(m_life.LocalPawn()->IsRegistered());
    m_life.Release();
}

TEST_F(PlayerRegistry, TheSpawnProbeFindsTheNearestPawnAndRespawnPoint)
{
    float pawnSquared = 0.0f;
    float respawnSquared = 0.0f;
    const float point[3] = {0.0f, 0.0f, 0.0f};
    m_life.NearestDistances(point, pawnSquared, respawnSquared);
    EXPECT_EQ(pawnSquared, FLT_MAX);
    EXPECT_EQ(respawnSquared, FLT_MAX);

    PawnPtr near = Pawn(1);
    PawnPtr far = Pawn(2);
    near->SetTransform({3.0f, 0.0f, 4.0f, 1.0f}, Math::kVecZero);
    far->SetTransform({30.0f, 0.0f, 0.0f, 1.0f}, Math::kVecZero);
    near->SetRespawnPoint({100.0f, 0.0f, 0.0f});
    far->SetRespawnPoint({0.0f, 10.0f, 0.0f});
    ASSERT_TRUE(m_life.RegisterPlayer(near));
    ASSERT_TRUE(m_life.RegisterPlayer(far));
    m_life.NearestDistances(point, pawnSquared, respawnSquared);
    EXPECT_FLOAT_EQ(pawnSquared, 25.0f);
    EXPECT_FLOAT_EQ(respawnSquared, 100.0f);

    // A pawn without a terminal of its own comes back down the world's start column: the column counts, at the
    // point's own height.
    PawnPtr newcomer = Pawn(3);
    newcomer->SetTransform({500.0f, 0.0f, 0.0f, 1.0f}, Math::kVecZero);
    ASSERT_TRUE(m_life.RegisterPlayer(newcomer));
    const float beside[3] = {6.0f, 70.0f, 8.0f};
    m_life.NearestDistances(beside, pawnSquared, respawnSquared);
    EXPECT_FLOAT_EQ(respawnSquared, 100.0f);
    m_life.Stop();
}

}  // namespace
