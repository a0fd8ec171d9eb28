#include "world/chunk_cells.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <span>
#include <thread>
#include <vector>

#include "world/chunk_fixture.h"

namespace {

using Physics::CChunkCells;
using WorldTest::PageStore;

// The cell at a place of a section (offset = column * 16 + layer from the section's top).
uint32_t CellOf(uint32_t section, uint32_t offset)
{
    return (offset / 16) * kChunkHeight + section * 16 + offset % 16;
}

// How many pages of a section's whole array are in memory.
int ResidentArrayPages(const CChunkCells& cells, uint32_t section)
{
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(Physics::kWholeArrayBytes / page);
    const uint8_t* pArray = cells.Store() + section * Physics::kWholeArrayBytes;
    if (::mincore(const_cast<uint8_t*>(pArray), Physics::kWholeArrayBytes, resident.data()) != 0) {
        return -1;
    }
    int count = 0;
    for (unsigned char r : resident) {
        count += r & 1;
    }
    return count;
}

std::vector<BlockCell> Copy(const CChunkCells& cells)
{
    std::vector<BlockCell> out(kChunkCells);
    cells.CopyTo(std::span<BlockCell, kChunkCells>(out));
    return out;
}

// Writes of every kind into a few sections at a time, with compactions, quiet sweeps and fills between them: the
// cells read back, one by one and a column at a time, as a plain array written the same way holds them.
TEST(ChunkCells, ReadBackAsAPlainArrayThroughWritesCompactionsAndFills)
{
    PageStore store;
    CChunkCells cells(store.data());
    std::vector<BlockCell> model(kChunkCells);
    std::mt19937 random(42);
    // A few values in most rounds, so sections fit a palette; in some rounds now and then any value, so some do not.
    bool wide = false;
    const auto pick = [&](uint32_t few) { return wide && random() % 64 == 0 ? random() : random() % few; };
    bool seen[3] = {};
    for (int round = 0; round < 60; ++round) {
        wide = round % 4 == 3;
        const uint32_t first = random() % Physics::kSections;
        for (int i = 0; i < 2000; ++i) {
            const uint32_t section = (first + random() % 3) % Physics::kSections;
            const uint32_t cell = CellOf(section, random() % Physics::kSectionCells);
            switch (random() % 4) {
            case 0:
                model[cell].m_blockId = static_cast<uint16_t>(pick(3));
                cells.StoreId(cell, model[cell].m_blockId);
                break;
            case 1:
                model[cell].m_data = static_cast<uint8_t>(pick(3));
                cells.StoreData(cell, model[cell].m_data);
                break;
            case 2:
                model[cell].m_flags = static_cast<uint8_t>(pick(2) * 0x80);
                cells.StoreFlags(cell, model[cell].m_flags);
                break;
            default:
                model[cell] = CellFromWord(static_cast<uint32_t>(pick(3)));
                cells.Store(cell, model[cell]);
                break;
            }
        }
        if (round % 15 == 14) {
            const BlockCell fill = CellFromWord(static_cast<uint32_t>(pick(5)));
            cells.Fill(fill);
            std::fill(model.begin(), model.end(), fill);
        } else if (round % 3 != 2) {
            cells.Compact(round % 3 == 1);
        }
        for (int section = 0; section < Physics::kSections; ++section) {
            seen[cells.KindOf(section)] = true;
        }
        ASSERT_EQ(Copy(cells), model) << "round " << round;
        for (uint32_t cell = 0; cell < kChunkCells; cell += 7) {
            ASSERT_EQ(cells.Read(cell), model[cell]) << "round " << round << ", cell " << cell;
        }
    }
    EXPECT_TRUE(seen[CChunkCells::kUniform] && seen[CChunkCells::kPaletted] && seen[CChunkCells::kWhole]);
}

// Sections of one, a few and many different cells, each written whole and then compacted: what each becomes, and
// whether its whole array still holds memory.
TEST(ChunkCells, CompactingKeepsSectionsOfUpTo16CellsSmallAndHandsTheirArraysBack)
{
    struct Case {
        const char* name;
        uint32_t distinct;
        CChunkCells::Kind kind;
    };
    const Case cases[] = {
        {"one cell throughout", 1, CChunkCells::kUniform},
        {"two cells", 2, CChunkCells::kPaletted},
        {"sixteen cells", 16, CChunkCells::kPaletted},
        {"seventeen cells", 17, CChunkCells::kWhole},
    };
    PageStore store;
    CChunkCells cells(store.data());
    const auto valueAt = [](uint32_t distinct, uint32_t offset) {
        return BlockCell{0x80, 0x20, static_cast<uint16_t>(1 + (offset * 7 + offset / 300) % distinct)};
    };
    for (uint32_t section = 0; section < std::size(cases); ++section) {
        for (uint32_t offset = 0; offset < Physics::kSectionCells; ++offset) {
            cells.Store(CellOf(section, offset), valueAt(cases[section].distinct, offset));
        }
        EXPECT_EQ(cells.KindOf(static_cast<int>(section)), CChunkCells::kWhole);
    }
    EXPECT_EQ(cells.WholeSections(), static_cast<int>(std::size(cases)));
    EXPECT_EQ(cells.Compact(false), 3);
    for (uint32_t section = 0; section < std::size(cases); ++section) {
        const Case& c = cases[section];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cells.KindOf(static_cast<int>(section)), c.kind);
        EXPECT_EQ(ResidentArrayPages(cells, section) != 0, c.kind == CChunkCells::kWhole);
        for (uint32_t offset = 0; offset < Physics::kSectionCells; ++offset) {
            ASSERT_EQ(cells.Read(CellOf(section, offset)), valueAt(c.distinct, offset)) << offset;
        }
    }
    // The sections never written hold their one cell without any memory.
    EXPECT_EQ(cells.KindOf(Physics::kSections - 1), CChunkCells::kUniform);
    EXPECT_EQ(ResidentArrayPages(cells, Physics::kSections - 1), 0);
    EXPECT_EQ(cells.WholeSections(), 1);
}

// The first write that changes a cell makes its section whole, and only that section; a write that leaves the cell
// as it is changes nothing. A quiet sweep leaves a section written since the last one whole.
TEST(ChunkCells, AWriteMakesOnlyItsOwnSectionWholeAndAQuietSweepWaitsForTheNextOne)
{
    PageStore store;
    CChunkCells cells(store.data());
    const uint32_t cell = MakeCellIndex(3, 40, 5);  // section 13 from the top
    const int section = static_cast<int>(CChunkCells::SectionOf(cell));
    ASSERT_EQ(section, 13);
    cells.StoreId(cell, 0);
    cells.Store(cell, BlockCell{});
    EXPECT_EQ(cells.WholeSections(), 0) << "unchanged";
    cells.StoreData(cell, 0x20);
    EXPECT_EQ(cells.WholeSections(), 1);
    EXPECT_EQ(cells.KindOf(section), CChunkCells::kWhole);
    EXPECT_EQ(cells.Read(cell), (BlockCell{0, 0x20, 0}));
    EXPECT_EQ(cells.Read(cell + 1), BlockCell{}) << "the rest of the section as it was";

    EXPECT_EQ(cells.Compact(true), 0) << "written since the last sweep";
    cells.StoreId(cell, 5);
    EXPECT_EQ(cells.Compact(true), 0) << "written again";
    EXPECT_EQ(cells.Compact(true), 1) << "left alone for a sweep";
    EXPECT_EQ(cells.KindOf(section), CChunkCells::kPaletted);
    EXPECT_EQ(cells.Read(cell), (BlockCell{0, 0x20, 5}));
    cells.StoreFlags(cell + 1, 0x80);
    EXPECT_EQ(cells.KindOf(section), CChunkCells::kWhole);
    EXPECT_EQ(cells.Read(cell), (BlockCell{0, 0x20, 5}));
    EXPECT_EQ(cells.Read(cell + 1), (BlockCell{0x80, 0, 0}));
}

// A reader on another thread, while a writer changes the block of every cell of a compact section: each cell it
// reads is the cell as it was or as written, never what the array held before it was filled from the compact form.
// (Only the block changes: a cell whose fields change one by one may be read half changed.)
TEST(ChunkCells, ReadersFindTheOldCellOrTheNewWhileTheirSectionBecomesWhole)
{
    const BlockCell newer{0, 0x20, 9};
    for (const bool paletted : {false, true}) {
        SCOPED_TRACE(paletted ? "from a palette" : "from one cell");
        PageStore store;
        CChunkCells cells(store.data());
        const auto older = [paletted](uint32_t offset) {
            return BlockCell{0, 0x20, static_cast<uint16_t>(paletted ? 1 + offset % 3 : 1)};
        };
        for (uint32_t offset = 0; offset < Physics::kSectionCells; ++offset) {
            cells.Store(CellOf(6, offset), older(offset));
        }
        cells.Compact(false);
        ASSERT_EQ(cells.KindOf(6), paletted ? CChunkCells::kPaletted : CChunkCells::kUniform);

        std::atomic<bool> done{false};
        std::atomic<int> passes{0};
        std::atomic<int> strange{0};
        std::thread reader([&] {
            while (!done.load()) {
                for (uint32_t offset = 0; offset < Physics::kSectionCells; ++offset) {
                    const BlockCell seen = cells.Read(CellOf(6, offset));
                    if (seen != older(offset) && seen != newer) {
                        strange.fetch_add(1);
                    }
                }
                passes.fetch_add(1);
            }
        });
        while (passes.load() == 0) {
            std::this_thread::yield();
        }
        for (uint32_t offset = 0; offset < Physics::kSectionCells; ++offset) {
            cells.StoreId(CellOf(6, offset), newer.m_blockId);
        }
        done.store(true);
        reader.join();
        EXPECT_EQ(strange.load(), 0);
        EXPECT_EQ(cells.Read(CellOf(6, 4095)), newer);
    }
}

}  // namespace
