/*
 * Checks collision shapes and the GJK overlap test built on them. A shape answers Support with its
 * furthest point in a direction, and GJKIntersect needs nothing more than such answers to decide
 * whether two shapes meet. Box corners are derived data: UpdateShape must run after the offset,
 * size or owner is set and before the box is queried.
 */
#include <gtest/gtest.h>

#include "core/game_object.h"
#include "physics/collider.h"
#include "physics/vector_ops.h"

namespace {

using namespace Physics;

CColliderBox Box(const Math::Vector4& centre, const Math::Vector4& size)
{
    CColliderBox box;
    box.m_centreOffset = centre;
    box.m_size = size;
    box.UpdateShape();
    return box;
}

// All four corners at x = 1 tie for this direction, and the first in corner order, (1, -1, 1), has
// to win.
TEST(CColliderBox, SupportTakesTheEarliestOfEqualCorners)
{
    const CColliderBox box = Box(Vec(0, 0, 0), Vec(2, 2, 2));
    const Math::Vector4 s = box.Support(Vec(1, 0, 0));
    EXPECT_EQ(s.x, 1.0f);
    EXPECT_EQ(s.y, -1.0f);
    EXPECT_EQ(s.z, 1.0f);
}

// Corner 0 is on the low x side: the game object's position gives 10 - 0.5 = 9.5, while the plain
// object adds nothing and leaves 3 - 0.5 = 2.5.
TEST(CColliderBox, OwnerTransformAppliesOnlyToGameObjects)
{
    CGameObject owner;
    owner.m_transform.m_worldPosition = Math::Vector4{10, 0, 0, 1};
    CColliderBox moved(&owner);
    moved.m_size = Vec(1, 1, 1);
    moved.UpdateShape();
    EXPECT_FLOAT_EQ(moved.m_corners[0].x, 9.5f);

    IObject plain;
    CColliderBox still(&plain);
    still.m_centreOffset = Vec(3, 0, 0);
    still.m_size = Vec(1, 1, 1);
    still.UpdateShape();
    EXPECT_FLOAT_EQ(still.m_corners[0].x, 2.5f);
}

TEST(CSweptCapsule, SupportOffsetsByRadiusTimesTheRawDirection)
{
    CSweptCapsule capsule;
    capsule.m_radius = 0.5f;
    capsule.m_points[0] = Vec(0, 0, 0);
    capsule.m_points[1] = Vec(0, 1, 0);
    capsule.m_points[2] = Vec(2, 0, 0);
    capsule.m_points[3] = Vec(2, 1, 0);
    const Math::Vector4 s = capsule.Support(Vec(2, 0, 0));
    EXPECT_FLOAT_EQ(s.x, 3.0f);  // p2 + 0.5 * (2, 0, 0)
    EXPECT_FLOAT_EQ(s.y, 0.0f);  // p2 before p3 on a tie
    EXPECT_EQ(capsule.Origin(), capsule.m_points[0]);
}

struct OverlapCase {
    const char* name;
    Math::Vector4 centre;
    bool overlap;
};

TEST(GJKIntersect, BoxPairs)
{
    const CColliderBox fixed = Box(Vec(0, 0, 0), Vec(2, 2, 2));
    const OverlapCase cases[] = {
        {"same place", Vec(0, 0, 0), true},
        {"overlapping corner", Vec(1.5f, 1.5f, 1.5f), true},
        {"apart on x", Vec(2.5f, 0, 0), false},
        {"apart diagonally", Vec(2.1f, 2.1f, 0), false},
        {"touching faces (support points on the plane go on)", Vec(2.0f, 0.3f, 0.2f), true},
        {"inside", Vec(0.2f, -0.3f, 0.1f), true},
    };
    // Both boxes are 2 wide, so they part once the centres differ by more than 2 on some axis; 2.1
    // is apart and exactly 2.0 still counts as overlap. The answer must not depend on argument
    // order.
    for (const OverlapCase& c : cases) {
        const CColliderBox other = Box(c.centre, Vec(2, 2, 2));
        EXPECT_EQ(GJKIntersect(fixed, other), c.overlap) << c.name;
        EXPECT_EQ(GJKIntersect(other, fixed), c.overlap) << c.name << " (swapped)";
    }
}

// The capsule's support offsets by radius times the raw direction, so it grows with the direction's length; a
// capsule well clear of the box still tests apart.
TEST(GJKIntersect, CapsuleAgainstBox)
{
    const CColliderBox floor = Box(Vec(0, -0.5f, 0), Vec(4, 1, 4));
    CSweptCapsule capsule;
    capsule.m_radius = 0.3f;
    for (int i = 0; i < 4; ++i) {
        capsule.m_points[i] = Vec(0, 5.0f + (i % 2), 0);
    }
    EXPECT_FALSE(GJKIntersect(floor, capsule));
    // The floor spans y from -1 to 0, so one of the four points at -0.1 is enough to make the
    // shapes meet.
    capsule.m_points[2] = Vec(0, -0.1f, 0);
    EXPECT_TRUE(GJKIntersect(floor, capsule));
}

// The newest point comes last in the simplex. A, B and C all have z = 0 and surround the origin,
// so it lies exactly on their face, and that boundary case must end the search with a hit.
TEST(GJKSteps, OriginOnAFaceOfTheTetrahedronCountsAsInside)
{
    GJKSimplex simplex;
    simplex.m_points[0] = Vec(0, 0, 1);   // D
    simplex.m_points[1] = Vec(-1, -1, 0); // C
    simplex.m_points[2] = Vec(1, -1, 0);  // B
    simplex.m_points[3] = Vec(0, 1, 0);   // A: the face ABC holds the origin
    simplex.m_count = 4;
    Math::Vector4 d{};
    EXPECT_TRUE(GJKTetrahedronCase(simplex, d));
}

}  // namespace
