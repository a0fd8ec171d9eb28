#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "util/page_memory.h"

namespace {

bool Resident(const unsigned char* pPage)
{
    unsigned char state = 0;
    return ::mincore(const_cast<unsigned char*>(pPage), 1, &state) == 0 && (state & 1) != 0;
}

TEST(PageMemory, DiscardingGivesBackTheWholePagesInsideARangeAndKeepsThePiecesAtItsEnds)
{
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    auto* pBlock = static_cast<unsigned char*>(Util::AllocatePages(4 * page));
    ASSERT_NE(pBlock, nullptr);
    std::memset(pBlock, 0x5A, 4 * page);
    ASSERT_TRUE(Resident(pBlock + page));

    // From inside the first page to inside the fourth: the second and third pages are whole.
    Util::DiscardPages(pBlock + 100, 3 * page);
    for (const size_t at : {size_t{100}, page - 1, 3 * page, 3 * page + 99}) {
        EXPECT_EQ(pBlock[at], 0x5A) << at;
    }
    EXPECT_FALSE(Resident(pBlock + page));
    EXPECT_FALSE(Resident(pBlock + 2 * page));
    for (const size_t at : {page, 2 * page - 1, 2 * page, 3 * page - 1}) {
        EXPECT_EQ(pBlock[at], 0) << at;
    }
    // A range holding no whole page discards nothing.
    Util::DiscardPages(pBlock + 3 * page + 1, page - 2);
    EXPECT_EQ(pBlock[3 * page + 1], 0x5A);
    Util::FreePages(pBlock, 4 * page);
}

TEST(PageMemory, LargeHeapBlocksStayPagesOfTheirOwnAfterALargerOneWasFreed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator stands in for the heap, so the heap's settings do not apply";
#endif
    // By default the heap would serve the second block from its pools, having raised its threshold on the free.
    Util::ServeLargeBlocksFromPages();
    void* pLarger = std::malloc(4 << 20);
    ASSERT_NE(pLarger, nullptr);
    static_cast<volatile char*>(pLarger)[0] = 1;
    std::free(pLarger);
    const size_t mappedBefore = ::mallinfo2().hblks;
    void* pBlock = std::malloc(300 << 10);
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(::mallinfo2().hblks, mappedBefore + 1);
    std::free(pBlock);
    EXPECT_EQ(::mallinfo2().hblks, mappedBefore);
}

TEST(PageMemory, SmallerBlocksFreedAtTheTopOfTheHeapStayForTheNextOnes)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator stands in for the heap, so the heap's settings do not apply";
#endif
    // With the large-block threshold fixed, the heap would give back all but 128 KiB of the free top at once; a
    // software-rendered frame takes and frees some 40 MiB in blocks of 64 KiB, every frame.
    Util::ServeLargeBlocksFromPages();
    struct Case {
        size_t block;
        size_t count;
    };
    for (const Case c : {Case{200 << 10, 4}, Case{64 << 10, 640}}) {
        std::vector<void*> blocks(c.count);
        for (void*& pBlock : blocks) {
            pBlock = std::malloc(c.block);
            ASSERT_NE(pBlock, nullptr);
            std::memset(pBlock, 1, c.block);
        }
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
            std::free(*it);
        }
        EXPECT_GE(::mallinfo2().keepcost, (c.count - 1) * c.block) << c.block;
    }
}

TEST(PageMemory, ABurstOfBlocksFreedOnAThreadIsTakenAgainWithoutFaultingItsPagesInAgain)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator stands in for the heap, so the heap's settings do not apply";
#endif
    // By default a thread other than the first allocates from a pool of its own, made of pieces of 64 MiB. The
    // software renderer's feeding thread takes and frees tens of MiB of binned triangles every frame: where they
    // outgrew the piece in use, the heap unmapped the emptied piece once they were freed, and every page of it
    // faulted in again on the next frame. Here blocks in use fill most of a piece (untouched, so they cost little),
    // and a burst of blocks that would spill into a second one is freed and taken again.
    Util::ServeLargeBlocksFromPages();
    constexpr size_t kBlock = 64 << 10;
    constexpr size_t kBurstBlocks = 512;  // 32 MiB
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    long refaults = -1;
    std::thread([&] {
        const auto faults = [] {
            rusage usage{};
            ::getrusage(RUSAGE_THREAD, &usage);
            return usage.ru_minflt;
        };
        std::vector<void*> kept(960);  // 60 MiB
        for (void*& pBlock : kept) {
            pBlock = std::malloc(kBlock);
        }
        std::vector<void*> burst(kBurstBlocks);
        for (int round = 0; round < 2; ++round) {
            const long before = faults();
            for (void*& pBlock : burst) {
                pBlock = std::malloc(kBlock);
                if (pBlock != nullptr) {
                    std::memset(pBlock, 1, kBlock);
                }
            }
            for (void* pBlock : burst) {
                std::free(pBlock);
            }
            refaults = faults() - before;
        }
        for (void* pBlock : kept) {
            std::free(pBlock);
        }
    }).join();
    EXPECT_LT(static_cast<size_t>(refaults), kBurstBlocks * kBlock / page / 8);
}

}  // namespace
