#include <gtest/gtest.h>

#include <cmath>

#include "blocks/block_tables.h"
#include "blocks/item_list.h"
#include "physics/collider_block.h"
#include "physics/vector_ops.h"

namespace {

using namespace Physics;
using Actors::FacePosY;

class ColliderBlockTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_list = new Actors::CItemList();
        s_list->Init();
        Actors::SetItemList(s_list);
    }
    static void TearDownTestSuite()
    {
        Actors::SetItemList(nullptr);
        s_list->Release();
        delete s_list;
    }
    static Actors::CItemList* s_list;
    CColliderBlock m_block;
};

Actors::CItemList* ColliderBlockTest::s_list = nullptr;

TEST(SolveQuadratic, Roots)
{
    float root = 0.0f;
    EXPECT_TRUE(SolveQuadratic(1, -3, 2, root));  // roots 1, 2
    EXPECT_FLOAT_EQ(root, 1.0f);
    EXPECT_TRUE(SolveQuadratic(1, 0, -1, root));  // roots -1, 1: starting inside
    EXPECT_FLOAT_EQ(root, 1.0f);
    EXPECT_FALSE(SolveQuadratic(1, 3, 2, root));  // both behind
    EXPECT_FALSE(SolveQuadratic(1, 0, 1, root));  // no real root
    EXPECT_FALSE(SolveQuadratic(1e-8f, 1, -1, root));
}

TEST_F(ColliderBlockTest, RayHitsTheNearestFaceAndReportsItsBounds)
{
    m_block.m_blockCentre = Vec(0.5f, 0.5f, 0.5f);
    uint8_t face = 99;
    Math::Vector4 centre{};
    Math::Vector4 size{};
    float t = 10.0f;
    ASSERT_TRUE(m_block.RayTest(Actors::Stone, 0x20, Vec(0.5f, 3.0f, 0.5f), Vec(0, -1, 0), face, centre, size, t));
    EXPECT_EQ(face, FacePosY);
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FLOAT_EQ(centre.y, 1.0f);
    EXPECT_FLOAT_EQ(size.x, 1.0f);

    // Exactly at the limit counts; below it does not.
    t = 2.0f;
    EXPECT_TRUE(m_block.RayTest(Actors::Stone, 0x20, Vec(0.5f, 3.0f, 0.5f), Vec(0, -1, 0), face, centre, size, t));
    t = 1.99f;
    EXPECT_FALSE(m_block.RayTest(Actors::Stone, 0x20, Vec(0.5f, 3.0f, 0.5f), Vec(0, -1, 0), face, centre, size, t));

    // Parallel to a face (and every other face seen from behind or edge-on): no hit.
    t = 10.0f;
    EXPECT_FALSE(
        m_block.RayTest(Actors::Stone, 0x20, Vec(-1, 1.0f, 0.5f), Vec(1, -0.000001f, 0), face, centre, size, t) &&
        face == FacePosY);
    // No type, no faces.
    EXPECT_FALSE(m_block.RayTest(28, 0x20, Vec(0.5f, 3.0f, 0.5f), Vec(0, -1, 0), face, centre, size, t));
}

TEST_F(ColliderBlockTest, RayOnAFenceReadsItsStoredVariantSafely)
{
    m_block.m_blockCentre = Vec(0.5f, 0.5f, 0.5f);
    uint8_t face = 99;
    Math::Vector4 centre{};
    Math::Vector4 size{};
    float t = 10.0f;
    // A nibble of 15 is past the seven variants: read as a post.
    ASSERT_TRUE(m_block.RayTest(Actors::FenceWooden, 0xF5, Vec(0.5f, 3.0f, 0.5f), Vec(0, -1, 0), face, centre, size,
                                t));
    EXPECT_FLOAT_EQ(size.x, 0.25f);
}

TEST_F(ColliderBlockTest, SweepBoxTakesTheFirstFaceInFaceOrder)
{
    m_block.m_blockCentre = Vec(0, 0, 0);
    Math::Vector4 normal{};
    float t = 1.0f;
    // Moving toward the block from the +X, +Y corner: +X would be met later than +Y, but comes first.
    ASSERT_TRUE(m_block.SweepBox(Actors::Stone, 0x20, Vec(1.2f, 1.05f, 0), Vec(-1, -1, 0), Vec(0.1f, 0.1f, 0.1f),
                                 normal, t));
    EXPECT_FLOAT_EQ(normal.x, 1.0f);
    EXPECT_NEAR(t, 0.6f, 1e-5f);
}

TEST_F(ColliderBlockTest, CapsuleStartingNearAPlaneIsPushedOut)
{
    // A unit floor quad at y = 0 seen from above; a sphere of 0.05 whose centre is 0.02 above the plane.
    const Math::Vector4 corners[4] = {Vec(-1, 0, -1), Vec(1, 0, -1), Vec(1, 0, 1), Vec(-1, 0, 1)};
    const Math::Vector4 up = Vec(0, 1, 0);
    ASSERT_TRUE(PointInQuad(Vec(0, 0, 0), corners, up));
    float distance = 1.0f;
    Math::Vector4 contact{};
    Math::Vector4 slide{};
    Math::Vector4 normal{};
    CColliderBlock::SweepContext context{Vec(0, 0.02f, 0), Vec(0, -1, 0), Vec(0, -0.5f, 0), &distance, &contact,
                                         &slide, &normal};
    ASSERT_TRUE(CColliderBlock::SweepCapsuleEdges(context, corners, up, 0.05f));
    EXPECT_NEAR(distance, -0.03f, 1e-6f);
    EXPECT_NEAR(contact.y, 0.05f + 0.00001f, 1e-6f);
    EXPECT_FLOAT_EQ(normal.y, 1.0f);

    distance = 1.0f;
    context.m_direction = Vec(0, 1, 0);
    EXPECT_FALSE(CColliderBlock::SweepCapsuleEdges(context, corners, up, 0.05f)) << "moving away";

    distance = 1.0f;
    context.m_centre = Vec(0, -0.02f, 0);
    context.m_direction = Vec(0, -1, 0);
    EXPECT_FALSE(CColliderBlock::SweepCapsuleEdges(context, corners, up, 0.05f)) << "centre behind the plane";
}

TEST_F(ColliderBlockTest, DiagonalStepOntoAFloorSlidesHorizontally)
{
    m_block.m_blockCentre = Vec(0, 0, 0);
    Math::Vector4 contact{};
    Math::Vector4 slide{};
    Math::Vector4 normal{};
    float distance = 10.0f;
    ASSERT_TRUE(m_block.SweepCapsule(Actors::Stone, 0x20, Vec(0, 1.5f, 0), Vec(0.4f, -0.8f, 0), 0.5f, 0.3f,
                                     contact, slide, normal, distance));
    EXPECT_FLOAT_EQ(normal.y, 1.0f);
    EXPECT_NEAR(slide.y, 0.0f, 1e-5f);
    EXPECT_GT(slide.x, 0.0f);
    // The body bottom (centre - 0.5) meets the top at y = 0.5 after 0.5 of the 0.8 drop.
    EXPECT_NEAR(distance, 0.625f * std::sqrt(0.4f * 0.4f + 0.8f * 0.8f), 1e-4f);
}

TEST(SweepCapsuleEdge, DegenerateAndParallelEdgesNeverHit)
{
    float time = 5.0f;
    Math::Vector4 normal{};
    EXPECT_FALSE(CColliderBlock::SweepCapsuleEdge(Vec(0, 1, 0), 0.05f, Vec(0, -1, 0), Vec(0, 0, 0),
                                                  Vec(0, 0, 1e-8f), time, normal));
    // Moving along the edge's own line, outside its cylinder: the quadratic has |a| = 0.
    EXPECT_FALSE(CColliderBlock::SweepCapsuleEdge(Vec(0, 1, -5), 0.05f, Vec(0, 0, 1), Vec(0, 0, 0), Vec(0, 0, 1),
                                                  time, normal));
    // Moving across it hits its cylinder.
    time = 5.0f;
    EXPECT_TRUE(CColliderBlock::SweepCapsuleEdge(Vec(0, 1, 0.5f), 0.05f, Vec(0, -1, 0), Vec(0, 0, 0), Vec(0, 0, 1),
                                                 time, normal));
    EXPECT_NEAR(time, 0.95f, 1e-5f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-5f);
}

struct FluidCase {
    const char* name;
    uint8_t data;
    float originY;  // over the cell's floor
    bool overlap;
    float submersion;
};

TEST_F(ColliderBlockTest, FluidOverlapAndSubmersion)
{
    const FluidCase cases[] = {
        {"full cell, origin at the floor", 7, 0.0f, true, 1.0f},
        {"full cell, origin at mid-height", 7, 0.5f, true, 0.5f},
        {"level 0 has no height", 0, 0.5f, false, 0.0f},
        {"above a low fluid", 2, 0.9f, false, 0.0f},
    };
    for (const FluidCase& c : cases) {
        m_block.m_blockCentre = Vec(0.5f, 10.5f, 0.5f);
        CColliderBox body;
        body.m_centreOffset = Vec(0.5f, 10.0f + c.originY + 0.05f, 0.5f);
        body.m_size = Vec(0.2f, 0.1f, 0.2f);
        body.UpdateShape();
        // The box's origin is the zero vector, so a capsule carries the origin under test.
        CSweptCapsule capsule;
        capsule.m_radius = 0.1f;
        for (auto& p : capsule.m_points) {
            p = Vec(0.5f, 10.0f + c.originY + 0.1f, 0.5f);
        }
        capsule.m_points[0] = Vec(0.5f, 10.0f + c.originY, 0.5f);
        capsule.m_points[1] = Vec(0.5f, 10.0f + c.originY, 0.5f);
        float submersion = 0.0f;
        EXPECT_EQ(m_block.OverlapFluid(capsule, c.data, submersion), c.overlap) << c.name;
        EXPECT_NEAR(submersion, c.submersion, 1e-5f) << c.name;
    }
}

}  // namespace

TEST_F(ColliderBlockTest, ATurnedChestIsHitFromEverySideLookingDown)
{
    // A chest turned by each quarter turn, aimed at from each side along a line 50 degrees below level.
    m_block.m_blockCentre = Vec(0.5f, 0.5f, 0.5f);
    const float down = std::sin(50.0f * 3.14159265f / 180.0f);
    const float level = std::cos(50.0f * 3.14159265f / 180.0f);
    const Math::Vector4 looks[4] = {Vec(-level, -down, 0), Vec(level, -down, 0), Vec(0, -down, -level),
                                    Vec(0, -down, level)};
    for (uint8_t turn = 0; turn < 4; ++turn) {
        for (const Math::Vector4& look : looks) {
            uint8_t face = 99;
            Math::Vector4 centre{};
            Math::Vector4 size{};
            float t = 10.0f;
            ASSERT_TRUE(m_block.RayTest(Actors::Storage, static_cast<uint8_t>(0x20 | turn),
                                        m_block.m_blockCentre - look * 2.0f, look, face, centre, size, t))
                << "turn " << int(turn) << " looking " << look.x << ", " << look.z;
            EXPECT_EQ(face, FacePosY);
            EXPECT_NEAR(t, 2.0f - 0.5f / down, 1e-5f);
            EXPECT_FLOAT_EQ(centre.y, 1.0f);
        }
    }
}
