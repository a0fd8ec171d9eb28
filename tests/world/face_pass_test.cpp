/*
 * Checks which faces of a cell the chunk's two passes, solid and liquid, decide to draw. A test
 * writes blocks into a chunk, then Mask copies the cells into the snapshot, runs CountFaces over
 * it and returns the face bits of one cell. The snapshot is a copy with room for the neighbours'
 * border cells, so changed blocks or links count only after the next copy.
 */
#include <gtest/gtest.h>

#include "chunk_fixture.h"

namespace {

using namespace WorldTest;
using namespace Actors;

class FacePassTest : public ChunkTest {
protected:
    // Fills m_masks for the whole chunk but returns one cell, so a test can read further cells
    // from m_masks after a single call. The liquid flag chooses the pass.
    uint8_t Mask(TestChunk& t, int lx, int ly, int lz, bool liquid, uint32_t* pCount = nullptr)
    {
        t.chunk->CopyBorderSnapshot();
        uint32_t count = 0;
        t.chunk->CountFaces(count, m_masks.data(), liquid);
        if (pCount != nullptr) {
            *pCount = count;
        }
        return m_masks[MakeCellIndex(lx, ly, lz)];
    }
    std::vector<uint8_t> m_masks = std::vector<uint8_t>(Physics::kFaceMaskBytes);
};

constexpr uint8_t kTop = 1u << FacePosY;
// Six bits, one for each face of a cell.
constexpr uint8_t kAll = 0x3F;

TEST_F(FacePassTest, LoneCubeShowsEveryFaceAndCountsThem)
{
    TestChunk t;
    t.Set(5, 100, 5, Stone);
    uint32_t count = 0;
    EXPECT_EQ(Mask(t, 5, 100, 5, false, &count), kAll);
    EXPECT_EQ(count, 6u);
    // The liquid pass leaves out solid blocks, and the count goes back to 0 because Mask starts it
    // afresh.
    EXPECT_EQ(Mask(t, 5, 100, 5, true, &count), 0);
    EXPECT_EQ(count, 0u);
}

// Only the lower cell's top face is judged. Water under stone keeps its top, while full water
// under water loses it. An upright step has a solid underside and hides the cube below; turned
// over, with data 0x30, it does not.
TEST_F(FacePassTest, TopFaceUnderNeighbours)
{
    struct Case {
        const char* name;
        uint16_t below;
        uint8_t belowData;
        uint16_t above;
        uint8_t aboveData;
        bool liquid;
        bool top;
    };
    const Case cases[] = {
        {"cube under cube", Stone, 0x20, Dirt, 0x20, false, false},
        {"cube under water", Stone, 0x20, Water, 15, false, true},
        {"water under stone", Water, 15, Stone, 0x20, true, true},
        {"full water under water", Water, 15, Water, 15, true, false},
        {"lower water under water", Water, 5, Water, 15, true, true},
        {"cube under an upside-down step", Stone, 0x20, StepsStone, 0x30, false, true},
        {"cube under an upright step", Stone, 0x20, StepsStone, 0x20, false, false},
    };
    for (const Case& c : cases) {
        TestChunk t;
        t.Set(8, 64, 8, c.below, c.belowData);
        t.Set(8, 65, 8, c.above, c.aboveData);
        EXPECT_EQ((Mask(t, 8, 64, 8, c.liquid) & kTop) != 0, c.top) << c.name;
    }
}

// Layers 0 and 255 are the chunk's lowest and highest. A cube loses the face that points out of
// them, so the top one keeps five of its six bits.
TEST_F(FacePassTest, LayerLimitsDropCulledTopAndBottomFaces)
{
    TestChunk t;
    t.Set(1, 255, 1, Stone);
    t.Set(1, 0, 1, Stone);
    t.Set(3, 255, 3, FenceWooden);
    EXPECT_EQ(Mask(t, 1, 255, 1, false), kAll & ~kTop);
    EXPECT_EQ(m_masks[MakeCellIndex(1, 0, 1)], kAll & ~(1u << FaceNegY));
    // A fence's faces are never culled, so its top shows even in the top layer.
    EXPECT_EQ(m_masks[MakeCellIndex(3, 255, 3)], kAll);
}

TEST_F(FacePassTest, BordersMeshAgainstAirUntilNeighboursAreLinked)
{
    TestChunk centre;
    TestChunk east({1, 0, 0});
    centre.Set(15, 70, 0, Stone);
    east.Set(0, 70, 0, Stone);
    EXPECT_EQ(Mask(centre, 15, 70, 0, false), kAll);
    // Index 16 is the first cell beyond the chunk's own 0 to 15 and holds the neighbour's x = 0.
    // Without a link it reads as air, so the face shows although a stone lies there.
    EXPECT_EQ(centre.snapshot[Physics::SnapshotIndex(16, 70, 0)], Physics::kSnapshotAir);
    centre.chunk->SetNeighbour(Physics::NeighbourPosX, east.chunk.get());
    EXPECT_EQ(Mask(centre, 15, 70, 0, false), kAll & ~(1u << FacePosX));
}

TEST_F(FacePassTest, WaterSideFacesByLevel)
{
    TestChunk t;
    // A flowing cell beside a fuller one hides its face toward it; the fuller one keeps its face.
    t.Set(4, 10, 4, Water, 3);
    t.Set(5, 10, 4, Water, 6);
    t.Set(4, 9, 4, Stone);
    t.Set(5, 9, 4, Stone);
    Mask(t, 4, 10, 4, true);
    EXPECT_EQ(m_masks[MakeCellIndex(4, 10, 4)] & (1u << FacePosX), 0);
    EXPECT_NE(m_masks[MakeCellIndex(5, 10, 4)] & (1u << FaceNegX), 0);

    // Equal levels: hidden unless water lies above the first and not above the second.
    TestChunk e;
    e.Set(4, 10, 4, Water, 4);
    e.Set(5, 10, 4, Water, 4);
    Mask(e, 4, 10, 4, true);
    EXPECT_EQ(m_masks[MakeCellIndex(4, 10, 4)] & (1u << FacePosX), 0);
    // This edit changes the cells only; the Mask call after it brings the water into the snapshot.
    e.Set(4, 11, 4, Water, 15);
    Mask(e, 4, 10, 4, true);
    EXPECT_NE(m_masks[MakeCellIndex(4, 10, 4)] & (1u << FacePosX), 0);
}

// Fences to the west, east and north make the middle one a tee, and the pass writes its new data
// into the cells. The snapshot was copied before that, so its data byte, bits 8 to 15, still reads
// 0x20.
TEST_F(FacePassTest, FenceDataFollowsNeighboursInTheCellsNotTheSnapshot)
{
    TestChunk t;
    t.Set(6, 30, 6, FenceWooden, 0x20);
    t.Set(5, 30, 6, FenceWooden, 0x20);
    t.Set(7, 30, 6, FenceWooden, 0x20);
    t.Set(6, 30, 5, FenceWooden, 0x20);
    uint32_t count = 0;
    Mask(t, 6, 30, 6, false, &count);
    EXPECT_EQ(t.At(6, 30, 6).m_data, 0x40) << "Tee at 0x20";
    EXPECT_EQ((t.snapshot[Physics::SnapshotIndex(6, 30, 6)] >> 8) & 0xFF, 0x20u) << "snapshot keeps the old byte";
    // Tee 21 quads, three Ends 11 each, all faces emitted.
    EXPECT_EQ(count, 21u + 3 * 11u);
}

TEST_F(FacePassTest, IsFaceSolidReadsTheCulledMaskUnderOrientation)
{
    TestChunk t;
    t.Set(2, 2, 2, StepsStone, 0x20);
    t.Set(3, 2, 2, Water, 15);
    t.chunk->CopyBorderSnapshot();
    const int steps = Physics::SnapshotIndex(2, 2, 2);
    EXPECT_TRUE(t.chunk->IsFaceSolid(steps, 4));    // -Y is culled
    EXPECT_FALSE(t.chunk->IsFaceSolid(steps, 8));   // +Y is not
    EXPECT_FALSE(t.chunk->IsFaceSolid(Physics::SnapshotIndex(3, 2, 2), 1));
    // An index before the snapshot's start must answer false.
    EXPECT_FALSE(t.chunk->IsFaceSolid(-1, 1));
}

}  // namespace
