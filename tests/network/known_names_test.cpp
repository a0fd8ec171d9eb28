#include <gtest/gtest.h>

#include <set>

#include "network/known_names.h"

using Network::CKnownNames;

TEST(KnownNames, AFullTableForgetsTheLeastRecentlySeenNameThatIsNotConnected)
{
    CKnownNames names(4);
    std::set<uint32_t> connected = {0, 1};
    const auto isConnected = [&connected](uint32_t id) { return connected.count(id) != 0; };
    ASSERT_TRUE(names.Insert(u"host", 0, isConnected));
    ASSERT_TRUE(names.Insert(u"ann", 1, isConnected));
    ASSERT_TRUE(names.Insert(u"bob", 2, isConnected));
    ASSERT_TRUE(names.Insert(u"cid", 3, isConnected));
    uint32_t id = 99;
    ASSERT_TRUE(names.Find(u"bob", id));  // bob is seen again: cid is now the oldest name not connected
    EXPECT_EQ(id, 2u);

    // Full: "dee" takes cid's place, and cid comes back as a new name.
    EXPECT_TRUE(names.Insert(u"dee", 4, isConnected));
    EXPECT_EQ(names.Size(), 4u);
    EXPECT_FALSE(names.Find(u"cid", id));
    EXPECT_TRUE(names.Find(u"host", id));
    EXPECT_EQ(id, 0u);

    // A player who leaves is seen as it leaves: ann outlives bob.
    connected.erase(1);
    names.Touch(1);
    EXPECT_TRUE(names.Insert(u"eve", 5, isConnected));
    EXPECT_FALSE(names.Find(u"bob", id));
    EXPECT_TRUE(names.Find(u"ann", id));
    EXPECT_EQ(id, 1u);

    // With every name connected nothing is forgotten and the new name is turned away.
    connected = {0, 1, 4, 5};
    EXPECT_FALSE(names.Insert(u"fay", 6, isConnected));
    EXPECT_FALSE(names.Find(u"fay", id));
    EXPECT_EQ(names.Size(), 4u);

    // A name or an id held already is not entered twice.
    connected.clear();
    EXPECT_FALSE(names.Insert(u"ann", 7, isConnected));
    EXPECT_FALSE(names.Insert(u"gus", 5, isConnected));
    names.Clear();
    EXPECT_EQ(names.Size(), 0u);
    EXPECT_FALSE(names.Find(u"host", id));
}
