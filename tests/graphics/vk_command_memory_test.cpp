#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "graphics/vk_command_memory.h"

namespace {

using Graphics::CVkCommandMemory;

struct Request {
    size_t size;
    size_t alignment;
};
// Kept sizes at and between their steps, the largest kept, beyond it, and alignments wider than the heap's.
constexpr Request kRequests[] = {{1, 1},     {16, 8},  {17, 8},     {24, 16},   {100, 8},  {4096, 8},
                                 {4097, 16}, {65536, 8}, {65537, 8}, {200000, 16}, {40, 64}, {5000, 256}};

TEST(CommandMemory, BlocksAreAlignedApartAndFreedBlocksAreTakenAgain)
{
    CVkCommandMemory memory;
    const VkAllocationCallbacks& callbacks = *memory.Callbacks();
    for (int round = 0; round < 3; ++round) {
        std::vector<void*> blocks;
        for (const Request& request : kRequests) {
            void* pBlock = callbacks.pfnAllocation(callbacks.pUserData, request.size, request.alignment,
                                                   VK_SYSTEM_ALLOCATION_SCOPE_OBJECT);
            ASSERT_NE(pBlock, nullptr) << request.size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(pBlock) % request.alignment, 0u) << request.size;
            std::memset(pBlock, 0xA5, request.size);  // the sanitizer build checks every byte is the block's
            blocks.push_back(pBlock);
        }
        EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
        for (void* pBlock : blocks) {
            callbacks.pfnFree(callbacks.pUserData, pBlock);
        }
        // The same requests again take the blocks kept from the first round and no more from the heap.
        EXPECT_EQ(memory.BlocksKept(), 8u) << round;
    }
    callbacks.pfnFree(callbacks.pUserData, nullptr);
}

TEST(CommandMemory, ReallocationKeepsTheContentsAcrossEverySize)
{
    CVkCommandMemory memory;
    const VkAllocationCallbacks& callbacks = *memory.Callbacks();
    constexpr VkSystemAllocationScope kScope = VK_SYSTEM_ALLOCATION_SCOPE_OBJECT;
    auto* pBytes = static_cast<uint8_t*>(callbacks.pfnReallocation(callbacks.pUserData, nullptr, 24, 8, kScope));
    ASSERT_NE(pBytes, nullptr);
    for (uint8_t i = 0; i < 24; ++i) {
        pBytes[i] = i;
    }
    // Growing within its size, into a larger kept size, beyond the kept sizes, to a wider alignment, and shrinking.
    for (const Request& request : {Request{30, 8}, Request{5000, 8}, Request{100000, 16}, Request{300, 128},
                                   Request{20, 8}}) {
        pBytes = static_cast<uint8_t*>(
            callbacks.pfnReallocation(callbacks.pUserData, pBytes, request.size, request.alignment, kScope));
        ASSERT_NE(pBytes, nullptr) << request.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pBytes) % request.alignment, 0u) << request.size;
        for (uint8_t i = 0; i < 20; ++i) {
            ASSERT_EQ(pBytes[i], i) << request.size;
        }
    }
    EXPECT_EQ(callbacks.pfnReallocation(callbacks.pUserData, pBytes, 0, 8, kScope), nullptr);
}

}  // namespace
