/*
 * Drives the fade effect of blocks with hand-picked times instead of a real clock. Each added
 * block gets a callback that records the x of its centre, so the done list shows which fades
 * completed and in what order. Advance moves time on and completes fades, while Render is what
 * lets an emptied array start again from index 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "world/chunk_fixture.h"
#include "world/world_block_fade.h"

namespace {

using Multiverse::CWorldBlockFade;

class BlockFade : public WorldTest::ChunkTest {
protected:
    void SetUp() override
    {
        ChunkTest::SetUp();
        fade.Init();
    }
    void TearDown() override { fade.Release(); }
    void Add(int x, uint16_t id = Actors::Leaves)
    {
        // The block at x reports the centre x + 0.5, so Add(1) shows up in done as 1.5.
        fade.AddFade({x, 64, 0}, id, [this](const float centre[3]) { done.push_back(centre[0]); });
    }

    CWorldBlockFade fade;
    std::vector<float> done;
};

TEST_F(BlockFade, EachBlockFadesForHalfASecondFromItsStart)
{
    fade.Advance(1.0f);
    Add(1);
    fade.Advance(1.3f);
    Add(2);
    EXPECT_EQ(fade.LiveCount(), 2);
    fade.Advance(1.49f);
    EXPECT_TRUE(done.empty());
    // Started at 1.0, the first fade ends exactly at 1.5: the limit itself counts as finished. The
    // second started at 1.3 and runs until 1.8.
    fade.Advance(1.5f);
    EXPECT_EQ(done, (std::vector<float>{1.5f}));
    EXPECT_EQ(fade.LiveCount(), 1);
    // The one still drawn is the second.
    EXPECT_EQ(fade.InstanceAt(fade.EndIndex() - 1).m_centre[0], 2.5f);
    fade.Advance(1.8f);
    EXPECT_EQ(done, (std::vector<float>{1.5f, 2.5f}));
    EXPECT_EQ(fade.LiveCount(), 0);
}

TEST_F(BlockFade, AnUnknownBlockNeitherFadesNorCompletes)
{
    for (uint16_t id : {uint16_t{0}, uint16_t{28}, uint16_t{29}, uint16_t{500}}) {
        Add(1, id);
    }
    fade.Advance(10.0f);
    EXPECT_EQ(fade.LiveCount(), 0);
    EXPECT_TRUE(done.empty());
}

TEST_F(BlockFade, PastItsCapacityABlockIsNotDrawnButStillCompletes)
{
    // One more than the array holds. The extra block gets no instance, yet its callback must still
    // come with the others.
    for (int i = 0; i < CWorldBlockFade::kCapacity + 1; ++i) {
        Add(i);
    }
    EXPECT_EQ(fade.LiveCount(), CWorldBlockFade::kCapacity);
    fade.Advance(0.5f);
    EXPECT_EQ(done.size(), static_cast<size_t>(CWorldBlockFade::kCapacity + 1));
    EXPECT_EQ(fade.LiveCount(), 0);
}

TEST_F(BlockFade, TheArrayRestartsAfterAnEmptyFrameAndCompactsAtItsEnd)
{
    Add(1);
    fade.Advance(0.5f);
    // Completing the last fade leaves the end index where it was; only the Render below resets it.
    EXPECT_EQ(fade.EndIndex(), 1);
    fade.Render();
    EXPECT_EQ(fade.EndIndex(), 0);
    Add(2);
    EXPECT_EQ(fade.InstanceAt(0).m_centre[0], 2.5f);

    // Fill up to the end of the array; once the others are gone the live block moves to the front.
    for (int i = 0; i < 253; ++i) {
        // With the block added just before the loop, this makes 254 entries, all started at 0.5
        // and so finished at 1.0.
        Add(3);
    }
    fade.Advance(1.0f);
    EXPECT_EQ(fade.LiveCount(), 0);
    EXPECT_EQ(fade.EndIndex(), 254);
    Add(100);
    EXPECT_EQ(fade.EndIndex(), 255);
    // The end index is already 255, so this add moves the one live block, 100, from index 254 to 0
    // and takes index 1 itself.
    Add(101);
    EXPECT_EQ(fade.LiveCount(), 2);
    EXPECT_EQ(fade.EndIndex(), 2);
    EXPECT_EQ(fade.InstanceAt(0).m_centre[0], 100.5f);
    EXPECT_EQ(fade.InstanceAt(1).m_centre[0], 101.5f);
    const Multiverse::FadeInstance leaves = fade.InstanceAt(0);
    const Actors::TileUV top = Actors::FindBlockType(Actors::Leaves)->GetTileUV(Actors::FacePosY);
    EXPECT_EQ(leaves.m_tiles[Actors::FacePosY][0], top.u);
    EXPECT_EQ(leaves.m_tiles[Actors::FacePosY][1], top.v);
}

}  // namespace
