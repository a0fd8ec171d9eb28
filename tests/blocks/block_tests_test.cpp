/*
 * Checks how single blocks answer geometry queries and what they do when a player uses them.
 * Points in the hit tests are relative to the block's centre, so a full cube spans -0.5 to 0.5 on
 * each axis, and the data byte carries the block's orientation. The tables send one case per row
 * through FindBlock on the item list shared by the suite. The use tests register a recording
 * ITerminalUsers, call Use with a world position, and read the effect back from that recorder and
 * from a fake player.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "blocks/block_tables.h"
#include "blocks/item_list.h"
#include "blocks/item_receiver.h"
#include "item_list_suite.h"

namespace {

using namespace Actors;

class BlockHitTest : public CItemListSuite {};

struct PointCase {
    const char* name;
    uint32_t block;
    float point[3];
    uint8_t data;
    bool inside;
};

TEST_F(BlockHitTest, ContainsPoint)
{
    // Edges differ by shape: the cube includes its bounds (0.5 hits, 0.5001 misses), while the
    // fence post, sapling and panel exclude theirs at 0.125, 0.25 and 0.5. For steps, 0x20 leaves
    // the upper front empty and 0x30 moves that gap to the lower back. For the panel, 0x20, 0x21
    // and 0x22 put the solid half at +Z, +X and -Z.
    const PointCase cases[] = {
        {"cube corner", Stone, {0.5f, 0.5f, 0.5f}, 0x20, true},
        {"cube just outside", Stone, {0.5001f, 0, 0}, 0x20, false},
        {"water never", Water, {0, 0, 0}, 0x0F, false},
        {"fence post edge", FenceWooden, {0.125f, 0, 0}, 0x20, false},
        {"fence post", FenceWooden, {0.1f, 0.4f, -0.1f}, 0x20, true},
        {"beacon", Beacon, {0.3f, 0, 0}, 0x20, true},
        {"sapling misses", Sapling, {0.3f, 0, 0}, 0x20, false},
        {"sapling face", Sapling, {0.25f, 0, 0}, 0x20, false},
        {"steps upper block", StepsStone, {0, 0.25f, 0.25f}, 0x20, true},
        {"steps above tread", StepsStone, {0, 0.25f, -0.25f}, 0x20, false},
        {"steps slab front", StepsStone, {0, -0.25f, -0.25f}, 0x20, true},
        {"steps bound", StepsStone, {0.5f, 0, 0}, 0x20, true},
        {"upside-down slab", StepsStone, {0, 0.25f, -0.25f}, 0x30, true},
        {"upside-down lower front", StepsStone, {0, -0.25f, -0.25f}, 0x30, true},
        {"upside-down lower back", StepsStone, {0, -0.25f, 0.25f}, 0x30, false},
        {"terminal is a full cube", Terminal, {0.5f, 0.5f, 0.5f}, 0x22, true},
        {"panel's empty front half", TerminalEx, {0, 0, -0.25f}, 0x20, false},
        {"panel's back half", TerminalEx, {0, 0, 0.25f}, 0x20, true},
        {"panel's front plane (strict)", TerminalEx, {0, 0, 0}, 0x20, false},
        {"panel's back plane (strict)", TerminalEx, {0, 0, 0.5f}, 0x20, false},
        {"panel's top (strict)", TerminalEx, {0, 0.5f, 0.25f}, 0x20, false},
        {"panel turned once: back half at +X", TerminalEx, {0.25f, 0, 0}, 0x21, true},
        {"panel turned once: -X is empty", TerminalEx, {-0.25f, 0, 0}, 0x21, false},
        {"panel turned once: old back is empty", TerminalEx, {0, 0, 0.25f}, 0x21, false},
        {"panel turned twice: back half at -Z", TerminalEx, {0, 0, -0.25f}, 0x22, true},
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(s_list->FindBlock(c.block)->ContainsPoint(c.point, c.data), c.inside) << c.name;
    }
}

// openFaces has one bit per face code: 0x3F opens six faces, 0x08 only code 3, the +Y side. push
// is the offset that moves the point just outside the shape, and answer is the expected return
// value.
struct PushCase {
    const char* name;
    uint32_t block;
    uint8_t openFaces;
    float point[3];
    uint8_t data;
    bool answer;
    float push[3];
    uint8_t face;  // 99: the face output must keep the caller's value
};

TEST_F(BlockHitTest, PushOut)
{
    // The margin is added beyond the surface, so a point exactly on the fence post's plane at
    // 0.125 still moves by 0.01.
    const float m = 0.01f;
    // The cube uses its nearest open face: at (0.4, 0.2, 0) the +X side is only 0.1 away, but mask
    // 0x08 leaves just +Y, giving 0.5 - 0.2 + 0.01 = 0.31. At the centre the sides tie at 0.5 and
    // code 0 wins. The fence centre is pushed even with mask 0. The panel skips its top: from (0,
    // 0.45, 0.2) it leaves by the front plane 0.2 away, not by the top 0.05 away.
    const PushCase cases[] = {
        {"cube centre leaves through -X", Stone, 0x3F, {0, 0, 0}, 0x20, true, {-0.5f - m, 0, 0}, 0},
        {"cube no open face", Stone, 0, {0, 0, 0}, 0x20, false, {}, 99},
        {"cube nearest open face", Stone, 0x08, {0.4f, 0.2f, 0}, 0x20, true, {0, 0.3f + m, 0}, 3},
        {"fence post edge", FenceWooden, 0x3F, {0.125f, 0, 0}, 0x20, true, {m, 0, 0}, 99},
        {"fence centre", FenceWooden, 0, {0, 0, 0}, 0x20, true, {-0.125f - m, 0, 0}, 99},
        {"fence arm", FenceWooden, 0x3F, {0.3f, 0, 0}, 0x30, false, {}, 99},
        {"beacon pushes through +X", Beacon, 0x3F, {0.3f, 0, 0}, 0x20, true, {0.075f + m, 0, 0}, 99},
        {"sapling face is inside", Sapling, 0x3F, {0.25f, 0, 0}, 0x20, true, {m, 0, 0}, 99},
        {"steps slab front: not through front", StepsStone, 0x3F, {0, -0.1f, -0.45f}, 0x20, true, {0, 0.1f + m, 0},
         3},
        {"terminal pushes as a cube", Terminal, 0x3F, {0, 0.45f, 0}, 0x20, true, {0, 0.05f + m, 0}, 3},
        {"panel nearest side is its back", TerminalEx, 0x3F, {0.1f, 0, 0.4f}, 0x20, true, {0, 0, 0.1f + m}, 5},
        {"panel never pushes up", TerminalEx, 0x3F, {0, 0.45f, 0.2f}, 0x20, true, {0, 0, -0.2f - m}, 4},
        {"panel with only its top open", TerminalEx, 0x08, {0, 0.45f, 0.2f}, 0x20, false, {}, 99},
        {"panel turned once leaves through -X", TerminalEx, 0x3F, {0.1f, 0, 0.3f}, 0x21, true, {-0.1f - m, 0, 0}, 0},
        {"panel turned once: the front half holds nothing", TerminalEx, 0x3F, {-0.25f, 0, 0}, 0x21, false, {}, 99},
    };
    for (const PushCase& c : cases) {
        // A push component the call leaves unwritten stays 7 and fails the comparison, while a
        // face it leaves alone stays 99 and matches the rows that expect that.
        float push[3] = {7, 7, 7};
        uint8_t face = 99;
        const bool answer =
            s_list->FindBlock(c.block)->RayTest(c.openFaces, c.point, m, c.data, push, face);
        EXPECT_EQ(answer, c.answer) << c.name;
        // Push and face are compared only for rows that expect a push.
        if (c.answer) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(push[i], c.push[i], 1e-6f) << c.name << " axis " << i;
            }
            EXPECT_EQ(face, c.face) << c.name;
        }
    }
}

TEST_F(BlockHitTest, StepPushBoxesTurnWithTheBlock)
{
    // Turned once (+X to -Z), the back half lies toward +X; a point there is never pushed through +X.
    float push[3];
    uint8_t face = 99;
    const float point[3] = {0.45f, 0.0f, 0.0f};
    // The call has to succeed for the face check to mean anything, because an untouched 99 also
    // differs from 1. The +X side is the nearest one here, only 0.05 away.
    ASSERT_TRUE(s_list->m_stepsStone.RayTest(0x3F, point, 0.0f, 0x21, push, face));
    EXPECT_NE(face, 1);
}

TEST_F(BlockHitTest, WalkableHeight)
{
    float distance = 1.0f;
    // The stone's top is at 0.5, so a point at height 0.8 is 0.3 above it.
    const float above[3] = {0.1f, 0.8f, 0.2f};
    EXPECT_TRUE(s_list->m_stone.GetWalkableHeight(above, 0x20, distance));
    EXPECT_NEAR(distance, 0.3f, 1e-6f);

    distance = 1.0f;
    // The horizontal bounds are strict here: x = 0.5 finds no ground, although ContainsPoint
    // accepts that x for the same cube.
    const float onEdge[3] = {0.5f, 0.8f, 0.0f};
    EXPECT_FALSE(s_list->m_stone.GetWalkableHeight(onEdge, 0x20, distance));

    // Fences are walked on along their collision top: an arm of a stored Straight (0x30) counts.
    distance = 1.0f;
    // x = 0.4 is well outside the post's 0.125, so only the arm can answer; its top at 0.5 leaves
    // 0.6 - 0.5 = 0.1.
    const float arm[3] = {0.4f, 0.6f, 0.0f};
    EXPECT_TRUE(s_list->m_fenceWooden.GetWalkableHeight(arm, 0x30, distance));
    EXPECT_NEAR(distance, 0.1f, 1e-6f);
}

// Records the chunk key asked for and the cells users are added to or removed from. With m_loaded
// false, VisitChunk still records the key but skips the callback and returns false.
class RecordingTerminalUsers : public ITerminalUsers {
public:
    bool VisitChunk(const Math::VectorInt3& key, const std::function<void(Physics::CPhysicsChunk&)>& fn) override
    {
        m_visitedKey = key;
        if (!m_loaded) {
            return false;
        }
        fn(*reinterpret_cast<Physics::CPhysicsChunk*>(&m_fakeChunk));
        return true;
    }
    bool AddTerminalUser(Physics::CPhysicsChunk&, uint16_t cell, uint32_t playerId) override
    {
        m_added.push_back({cell, playerId});
        return true;
    }
    bool RemoveTerminalUser(Physics::CPhysicsChunk&, uint16_t cell, uint32_t playerId) override
    {
        m_removed.push_back({cell, playerId});
        return true;
    }
    bool m_loaded = true;
    int m_fakeChunk = 0;
    Math::VectorInt3 m_visitedKey;
    std::vector<std::pair<uint16_t, uint32_t>> m_added;
    std::vector<std::pair<uint16_t, uint32_t>> m_removed;
};

// A player with id 7 that keeps its binding, viewed storages and offered trees for inspection. The
// binding's m_flag is 1 while nothing is bound and 0 once a terminal is.
class FakeUser : public IBlockUser {
public:
    uint32_t GetPlayerId() const override { return 7; }
    bool IsHost() const override { return m_host; }
    TerminalBinding& GetTerminalBinding() override { return m_binding; }
    void ViewStorage(const Math::VectorInt3& chunk, uint16_t cell) override { m_viewed.emplace_back(chunk, cell); }
    void OfferCraftingTree(const CCraftingList::Tree* pTree) override { m_offered.push_back(pTree); }
    bool m_host = true;
    TerminalBinding m_binding;
    std::vector<std::pair<Math::VectorInt3, uint16_t>> m_viewed;
    std::vector<const CCraftingList::Tree*> m_offered;
};

TEST_F(BlockHitTest, TerminalUseBindsThePawnWithFlooredCoordinates)
{
    RecordingTerminalUsers users;
    SetTerminalUsers(&users);
    FakeUser user;
    // Flooring gives block (-1, 10, -18); truncating -0.5 would give x = 0 and the wrong chunk.
    // Chunks are 16 blocks wide in x and z, so the key is (-1, 0, -2).
    BlockHit hit{Terminal, 0x20, {-0.5f, 10.5f, -17.25f}};
    s_list->m_terminal.Use(user, hit);
    EXPECT_EQ(users.m_visitedKey, (Math::VectorInt3{-1, 0, -2}));
    ASSERT_EQ(users.m_added.size(), 1u);
    // x = -1 -> 15, z = -18 -> 14, y = 10.
    EXPECT_EQ(users.m_added[0].first, 15 * 4096 + 14 * 256 + 245);
    EXPECT_EQ(user.m_binding.m_flag, 0);
    EXPECT_EQ(user.m_binding.m_blockId, Terminal);

    // Aiming at the same terminal again changes nothing on the host; another one moves the user.
    s_list->m_terminal.Use(user, hit);
    EXPECT_EQ(users.m_added.size(), 1u);
    // Height 11 is another cell, so the user is removed from the old one and added to the new one.
    hit.m_point[1] = 11.5f;
    s_list->m_terminal.Use(user, hit);
    EXPECT_EQ(users.m_removed.size(), 1u);
    EXPECT_EQ(users.m_added.size(), 2u);

    // Non-terminal blocks and unloaded chunks do nothing.
    FakeUser other;
    s_list->m_stone.Use(other, hit);
    EXPECT_EQ(other.m_binding.m_flag, 1);
    users.m_loaded = false;
    s_list->m_terminal.Use(other, hit);
    EXPECT_EQ(other.m_binding.m_flag, 1);
    // users is local to this test, so the registered pointer is cleared before it goes out of
    // scope.
    SetTerminalUsers(nullptr);
}

TEST_F(BlockHitTest, AStorageInViewPointsTheViewAtItsCellAndAConstructOffersTheFullTree)
{
    RecordingTerminalUsers users;
    SetTerminalUsers(&users);
    FakeUser user;
    // The same point as in the terminal test, hence the same chunk key and cell.
    const BlockHit hit{Storage, 0x20, {-0.5f, 10.5f, -17.25f}};
    s_list->m_storage.Use(user, hit);
    ASSERT_EQ(user.m_viewed.size(), 1u);
    EXPECT_EQ(user.m_viewed[0].first, (Math::VectorInt3{-1, 0, -2}));
    EXPECT_EQ(user.m_viewed[0].second, 15 * 4096 + 14 * 256 + 245);
    // Neither binds a terminal; a storage in a chunk that is not loaded is not viewed.
    EXPECT_EQ(user.m_binding.m_flag, 1);
    users.m_loaded = false;
    s_list->m_storage.Use(user, hit);
    EXPECT_EQ(user.m_viewed.size(), 1u);
    // The chunk still counts as not loaded here; the construct offers its tree regardless.
    s_list->m_construct.Use(user, hit);
    ASSERT_EQ(user.m_offered.size(), 1u);
    EXPECT_EQ(user.m_offered[0], s_list->m_construct.m_fullTree);
    EXPECT_TRUE(users.m_added.empty());
    SetTerminalUsers(nullptr);
}

}  // namespace
