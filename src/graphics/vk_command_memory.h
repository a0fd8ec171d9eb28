#pragma once
// The memory of a command pool's recorded commands, given to the pool as its allocation callbacks. A software device
// allocates every command it records from the pool's callbacks, some thousands of small blocks a frame, and frees
// them all when the pool is reset; by default they come from the C heap, where the recording thread walks the heap's
// bins and waits for its lock behind the device's own threads. Here each size (powers of two from 16 bytes up to
// kLargestKept) keeps a list of the blocks freed, which the next frame's commands take again; larger blocks, and
// those with a wider alignment, go to the heap and back at once. The kept blocks are returned only when the memory
// is destroyed, which must come after its pools'.
//
// A pool is used by one thread at a time (its owner synchronises it), and so are its callbacks: nothing here locks.
// Main thread, for the frame's pools.

#include <vulkan/vulkan.h>

#include <array>
#include <bit>
#include <cstddef>
#include <vector>

namespace Graphics {

class CVkCommandMemory {
public:
    static constexpr size_t kSmallest = 16;
    static constexpr size_t kLargestKept = 64 * 1024;

    CVkCommandMemory();
    ~CVkCommandMemory();
    CVkCommandMemory(const CVkCommandMemory&) = delete;
    CVkCommandMemory& operator=(const CVkCommandMemory&) = delete;

    const VkAllocationCallbacks* Callbacks() const { return &m_callbacks; }
    // Blocks taken from the heap and kept for reuse (a test aid).
    size_t BlocksKept() const { return m_blocks.size(); }

private:
    static constexpr size_t kSizes = std::bit_width(kLargestKept / kSmallest);  // kSmallest to kLargestKept

    static void* VKAPI_PTR Allocate(void* pUserData, size_t size, size_t alignment, VkSystemAllocationScope scope);
    static void* VKAPI_PTR Reallocate(void* pUserData, void* pOriginal, size_t size, size_t alignment,
                                      VkSystemAllocationScope scope);
    static void VKAPI_PTR Free(void* pUserData, void* pMemory);

    void* Take(size_t size, size_t alignment);
    void Give(void* pMemory);

    VkAllocationCallbacks m_callbacks{};
    std::array<void*, kSizes> m_free{};  // by size, each a list linked through its blocks' first bytes
    std::vector<void*> m_blocks;          // every kept block as the heap gave it
};

}  // namespace Graphics
