#include "app/chunk_dump.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "blocks/item_id.h"
#include "world/chunk_fixture.h"

namespace {

using WorldTest::TestChunk;

class ChunkDump : public WorldTest::ChunkTest {};

// The host turns grass and dirt into each other and lets water flow on its own, so the dump cannot tell those
// apart; every other change to a cell's block or its data still shows.
TEST_F(ChunkDump, WhatTheHostChangesOnItsOwnDigestsAlikeAndEveryOtherChangeShows)
{
    TestChunk ground;
    ground.Set(3, 60, 4, Actors::Stone);
    ground.Set(3, 61, 4, Actors::Dirt);
    ground.Set(3, 62, 4, Actors::Grass);
    ground.Set(3, 63, 4, Actors::TallGrass, 0x22);
    ground.Set(5, 62, 4, Actors::Water, 0x0F);
    const std::string digest = App::ChunkBlockDigest(*ground.chunk);
    EXPECT_EQ(digest.size(), 32u);

    // Cell (x, y, 4) becomes block id with data.
    struct Change {
        int x;
        int y;
        uint16_t id;
        uint8_t data;
        bool shows;
    };
    for (const Change& change :
         {Change{3, 61, Actors::Grass, 0x20, false}, Change{3, 62, Actors::Dirt, 0x20, false},
          Change{3, 63, Actors::Water, 0x03, false}, Change{5, 62, Actors::Water, 0x02, false},
          Change{5, 62, Actors::Air, 0x00, false}, Change{5, 63, Actors::Water, 0x01, false},
          Change{3, 62, Actors::Air, 0x20, true}, Change{3, 60, Actors::Stone, 0x21, true},
          Change{3, 64, Actors::Terminal, 0x20, true}, Change{5, 62, Actors::Stone, 0x20, true}}) {
        TestChunk changed;
        const std::vector<BlockCell> cells = ground.Cells();
        for (uint32_t cell = 0; cell < kChunkCells; ++cell) {
            changed.chunk->StoreCell(cell, cells[cell]);
        }
        changed.Set(change.x, change.y, 4, change.id, change.data);
        EXPECT_EQ(App::ChunkBlockDigest(*changed.chunk) != digest, change.shows)
            << "block " << change.id << " at " << change.x << ", " << change.y;
    }
}

}  // namespace
