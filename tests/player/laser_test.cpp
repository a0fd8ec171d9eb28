#include <gtest/gtest.h>

#include "blocks/block_tables.h"
#include "blocks/item_id.h"
#include "network/block_records.h"
#include "platform/input_controls.h"
#include "player/player_fixture.h"

namespace {

using namespace PlayerTest;
using namespace Actors;

class MiningLaser : public PlayerTestBase {
protected:
    void SetUp() override
    {
        PlayerTestBase::SetUp();
        m_world.m_breakMarks = &m_marks;
        // A quarter is exact in binary, so sums such as 0.25, 0.5 and 0.75 can be compared with ==
        // in the tests.
        SetFrame(0.25f);
    }
    // Builds the hit by hand without looking at the world, so the caller must pass the id and data
    // that fit the case. Positions are cell centres: (4.5, 10.5, 4.5) stands for the block at (4,
    // 10, 4).
    static Physics::BlockRef Cell(uint16_t id, float x, float y, float z, uint8_t data = kDefaultOrientationByte)
    {
        Physics::BlockRef hit;
        hit.m_blockId = id;
        hit.m_data = data;
        hit.m_position[0] = x;
        hit.m_position[1] = y;
        hit.m_position[2] = z;
        return hit;
    }
    // Holds the pawn's lock just for the call, so a test must not still hold it on its own thread
    // when it strikes.
    static void Strike(CPlayerPawn& pawn, const Physics::BlockRef& hit)
    {
        std::unique_lock lock(pawn.Lock());
        pawn.Laser().StartStrike(hit);
    }
    static bool Striking(CPlayerPawn& pawn)
    {
        std::unique_lock lock(pawn.Lock());
        return pawn.Laser().IsStriking();
    }
    // Empties the queue as it reads, oldest mark first, so a second call returns just the marks of
    // later frames.
    std::vector<float> TakeProgress()
    {
        std::vector<float> progress;
        Graphics::BlockBreakMark mark;
        while (m_marks.Pop(mark)) {
            progress.push_back(mark.progress);
        }
        return progress;
    }

    CRingQueue<Graphics::BlockBreakMark> m_marks;
    CRecordingHost m_host;
};

// Progress is the time struck divided by the block's hardness. One frame gives 0.25 on Stone, so
// its hardness is 1 and the fourth frame (4 x 0.25 = 1.0) is the one that breaks it.
TEST_F(MiningLaser, TheHostsOwnStrikeBreaksOnTheFrameItsTimeReachesTheHardness)
{
    auto pawn = MakePawn(&m_host, 0, true, {4.5f, 12.0f, 2.5f, 1.0f});
    pawn->Interface().Write([](PawnItemSlots& slots) { slots.m_selected = 6; });
    SetAction(CInputControls::kActionStrike, 1.0f, 1, true);
    Strike(*pawn, Cell(Stone, 4.5f, 10.5f, 4.5f));
    // The strike is announced by StartStrike itself, before any frame has run.
    ASSERT_EQ(m_host.Count(Network::kMsgBlockStrike), 1u);
    for (int frame = 1; frame <= 3; ++frame) {
        pawn->Update();
    }
    // Running the updates here shows that three frames have not even queued a change; otherwise
    // the block would turn to Air now.
    m_blocks.RunUpdates();
    EXPECT_EQ(m_blocks.At(4, 10, 4), Stone);
    EXPECT_EQ(TakeProgress(), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    pawn->Update();
    m_blocks.RunUpdates();
    EXPECT_EQ(m_blocks.At(4, 10, 4), Air);
    EXPECT_FALSE(Striking(*pawn));

    const auto breaks = m_host.Of(Network::kMsgBlockBreak);
    ASSERT_EQ(breaks.size(), 1u);
    Multiverse::BlockBreakPacket broken;
    ASSERT_TRUE(broken.Read(breaks[0].body));
    EXPECT_EQ(broken.m_itemBarSlot, 6);
    EXPECT_EQ(broken.m_oldId, Stone);
    EXPECT_EQ(broken.m_oldData, kDefaultOrientationByte);
    EXPECT_EQ(broken.m_newId, 0);
    EXPECT_FLOAT_EQ(broken.m_cell.x, 4.5f);
    EXPECT_EQ(breaks[0].mode, Network::kSendAll);
    // The clients stop showing the host's beam.
    EXPECT_EQ(m_host.Count(Network::kMsgBlockStrikeAbort), 1u);
}

// A block with a shape of its own is marked by the box for its orientation, not by the whole cell.
// The mark's centre is the cell's centre plus that box's offset.
TEST_F(MiningLaser, TheMarkCoversTheStruckBlocksBox)
{
    auto pawn = MakePawn(&m_host, 1, false, {4.5f, 12.0f, 2.5f, 1.0f});
    Strike(*pawn, Cell(StepsStone, 4.5f, 11.5f, 4.5f, 0x21));
    pawn->Update();
    Graphics::BlockBreakMark mark;
    ASSERT_TRUE(m_marks.Pop(mark));
    const CItemBlock* pType = FindBlockType(StepsStone);
    const uint8_t o = OrientationIndex(0x21);
    // The box for an orientation sits one place past its index, so both lookups need the 1 + o.
    const float* centre = pType->m_bounds[0].m_boxCentre[1 + o];
    const float* size = pType->m_bounds[0].m_boxSize[1 + o];
    EXPECT_FLOAT_EQ(mark.x, 4.5f + centre[0]);
    EXPECT_FLOAT_EQ(mark.y, 11.5f + centre[1]);
    EXPECT_FLOAT_EQ(mark.z, 4.5f + centre[2]);
    EXPECT_FLOAT_EQ(mark.extentX, size[0]);
    EXPECT_FLOAT_EQ(mark.extentY, size[1]);
    EXPECT_FLOAT_EQ(mark.extentZ, size[2]);
    EXPECT_FLOAT_EQ(mark.progress, 0.25f / pType->m_hardness);
}

// Three frames of 0.3 reach 0.9, just short of Stone's hardness of 1. The fourth would make 1.2,
// so the block survives only if the release is acted on before the time can break it.
TEST_F(MiningLaser, LettingGoOfTheStrikeAbortsAndLosesTheProgress)
{
    auto pawn = MakePawn(&m_host, 0, true, {4.5f, 12.0f, 2.5f, 1.0f});
    SetAction(CInputControls::kActionStrike, 1.0f);
    SetFrame(0.3f);
    Strike(*pawn, Cell(Stone, 4.5f, 10.5f, 4.5f));
    pawn->Update();
    pawn->Update();
    pawn->Update();
    SetAction(CInputControls::kActionStrike, 0.0f);
    pawn->Update();
    EXPECT_FALSE(Striking(*pawn));
    EXPECT_EQ(m_host.Count(Network::kMsgBlockStrikeAbort), 1u);
    m_blocks.RunUpdates();
    EXPECT_EQ(m_blocks.At(4, 10, 4), Stone);
    // Striking again starts from nothing.
    SetAction(CInputControls::kActionStrike, 1.0f);
    Strike(*pawn, Cell(Stone, 4.5f, 10.5f, 4.5f));
    std::unique_lock lock(pawn->Lock());
    EXPECT_EQ(pawn->Laser().Elapsed(), 0.0f);
}

// Striking the same cell again neither resets the time nor sends a second announcement. The
// neighbouring cell, one block along x, does both.
TEST_F(MiningLaser, TheSameTargetKeepsItsTimeAndAnotherStartsOver)
{
    auto pawn = MakePawn(&m_host, 0, true, {4.5f, 12.0f, 2.5f, 1.0f});
    SetAction(CInputControls::kActionStrike, 1.0f);
    Strike(*pawn, Cell(Stone, 4.5f, 10.5f, 4.5f));
    pawn->Update();
    Strike(*pawn, Cell(Stone, 4.5f, 10.5f, 4.5f));
    {
        // The inner scope gives the lock back before the next Strike takes it again.
        std::unique_lock lock(pawn->Lock());
        EXPECT_EQ(pawn->Laser().Elapsed(), 0.25f);
    }
    EXPECT_EQ(m_host.Count(Network::kMsgBlockStrike), 1u);
    Strike(*pawn, Cell(Stone, 5.5f, 10.5f, 4.5f));
    std::unique_lock lock(pawn->Lock());
    EXPECT_EQ(pawn->Laser().Elapsed(), 0.0f);
    EXPECT_EQ(m_host.Count(Network::kMsgBlockStrike), 2u);
}

TEST_F(MiningLaser, WaterIsNeverStruck)
{
    m_blocks.Set(4, 11, 4, Water, 7);
    auto pawn = MakePawn(&m_host, 0, true, {4.5f, 12.0f, 2.5f, 1.0f});
    SetAction(CInputControls::kActionStrike, 1.0f);
    Strike(*pawn, Cell(Water, 4.5f, 11.5f, 4.5f, 7));
    // Twenty frames are 5 seconds, yet no mark may appear and the water must stay.
    for (int frame = 0; frame < 20; ++frame) {
        pawn->Update();
    }
    EXPECT_TRUE(m_marks.IsEmpty());
    m_blocks.RunUpdates();
    EXPECT_EQ(m_blocks.At(4, 11, 4), Water);
}

// Twelve frames are 3 seconds, three times what Stone needs. A remote pawn still adds a mark every
// frame and goes on striking, because the break has to come from the player's own side.
TEST_F(MiningLaser, ARemotePlayersLaserShowsItsProgressButNeverBreaks)
{
    auto pawn = MakePawn(&m_host, 3, false, {4.5f, 12.0f, 2.5f, 1.0f});
    ASSERT_TRUE(pawn->StrikeBlock({4.5f, 10.5f, 4.5f}));
    for (int frame = 0; frame < 12; ++frame) {
        pawn->Update();
    }
    EXPECT_EQ(TakeProgress().size(), 12u);
    m_blocks.RunUpdates();
    EXPECT_EQ(m_blocks.At(4, 10, 4), Stone);
    EXPECT_TRUE(Striking(*pawn));
    EXPECT_EQ(m_host.Count(Network::kMsgBlockBreak), 0u);
    EXPECT_EQ(m_host.Count(Network::kMsgBlockStrike), 0u);
}

// Time is up on the fourth of the five frames, so the world refuses the break on the fourth and
// the fifth. The elapsed time is kept, which is why a single update is enough once the chunk is
// live again.
TEST_F(MiningLaser, AClientsRefusedBreakIsRetriedAndItsBreakSendsNoAbort)
{
    auto& client = Keep<CRecordingClient>();
    // The pawn stands on the next column, which stays loaded.
    auto pawn = MakePawn(&client, 2, true, {-1.5f, 12.0f, 4.5f, 1.0f});
    SetAction(CInputControls::kActionStrike, 1.0f);
    Strike(*pawn, Cell(Stone, 4.5f, 10.5f, 4.5f));
    // The struck chunk is not loaded when the time is up: the world refuses, the strike goes on.
    Physics::CPhysicsChunk& chunk = *m_blocks.ChunkOf(4, 4).chunk;
    chunk.m_state = Physics::kStateNotLoaded;
    for (int frame = 0; frame < 5; ++frame) {
        pawn->Update();
    }
    EXPECT_TRUE(Striking(*pawn));
    EXPECT_EQ(client.Count(Network::kMsgBlockBreak), 0u);
    chunk.m_state = Physics::kStateLive;
    pawn->Update();
    EXPECT_FALSE(Striking(*pawn));
    EXPECT_EQ(client.Count(Network::kMsgBlockBreak), 1u);
    // Unlike the host's own break, which is followed by an abort message, a client's break stands
    // alone.
    EXPECT_EQ(client.Count(Network::kMsgBlockStrikeAbort), 0u);
    m_blocks.RunUpdates();
    EXPECT_EQ(m_blocks.At(4, 10, 4), Air);
}

}  // namespace
