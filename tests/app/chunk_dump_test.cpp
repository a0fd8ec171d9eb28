#include "app/chunk_dump.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "blocks/item_id.h"
#include "world/chunk_fixture.h"

namespace {

using WorldTest::TestChunk;

class ChunkDump : public WorldTest::ChunkTest {};

// The host turns grass and dirt into each other on its own, so the dump cannot tell them apart; every other change
// to a cell's block or its data still shows.
TEST_F(ChunkDump, GrassAndDirtDigestAlikeAndEveryOtherChangeShows)
{
    TestChunk ground;
    ground.Set(3, 60, 4, Actors::Stone);
    ground.Set(3, 61, 4, Actors::Dirt);
    ground.Set(3, 62, 4, Actors::Grass);
    const std::string digest = App::ChunkBlockDigest(*ground.chunk);
    EXPECT_EQ(digest.size(), 32u);

    struct Change {
        int y;
        uint16_t id;
        uint8_t data;
        bool shows;
    };
    for (const Change& change : {Change{61, Actors::Grass, 0x20, false}, Change{62, Actors::Dirt, 0x20, false},
                                 Change{62, Actors::Air, 0x20, true}, Change{60, Actors::Stone, 0x21, true},
                                 Change{63, Actors::Terminal, 0x20, true}}) {
        TestChunk changed;
        std::copy(ground.cells.begin(), ground.cells.end(), changed.cells.begin());
        changed.Set(3, change.y, 4, change.id, change.data);
        EXPECT_EQ(App::ChunkBlockDigest(*changed.chunk) != digest, change.shows)
            << "block " << change.id << " at height " << change.y;
    }
}

}  // namespace
