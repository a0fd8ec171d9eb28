/*
 * Hands out and takes back a command pool's memory through Vulkan's allocation callbacks. The
 * static callbacks recover the object from pUserData and end in Take and Give, which meet in the
 * header just before each block: Take writes it, and Give and Reallocate read it to learn the
 * block's capacity and where it goes back. A pointer passed back must therefore have come from
 * Take.
 */
#include "graphics/vk_command_memory.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Graphics {

namespace {

// Before every block: where the heap's allocation begins, how many bytes the block holds, and the size it is kept
// under (kHeapBlock: none, it goes back to the heap). Its size keeps the blocks after it 16-byte aligned, as the
// heap's own are.
struct alignas(16) Header {
    void* raw;
    size_t capacity;
    uint32_t sizeIndex;
};
constexpr uint32_t kHeapBlock = std::numeric_limits<uint32_t>::max();

Header& HeaderOf(void* pMemory)
{
    return *reinterpret_cast<Header*>(static_cast<char*>(pMemory) - sizeof(Header));
}

}  // namespace

CVkCommandMemory::CVkCommandMemory()
{
    m_callbacks.pUserData = this;
    m_callbacks.pfnAllocation = &Allocate;
    m_callbacks.pfnReallocation = &Reallocate;
    m_callbacks.pfnFree = &Free;
}

CVkCommandMemory::~CVkCommandMemory()
{
    // Covers kept blocks still in use as well as free ones; heap blocks are not listed here and
    // are freed by Give alone.
    for (void* raw : m_blocks) {
        std::free(raw);
    }
}

void* CVkCommandMemory::Take(size_t size, size_t alignment)
{
    // For example, 100 bytes give 99 / 16 = 6, whose bit width is 3, so the block holds 16 << 3 =
    // 128. The largest kept size, 65536, gives index 12, the last of the 13 lists.
    if (alignment <= alignof(Header) && size <= kLargestKept) {
        // The smallest kept size that holds the block.
        const auto index = static_cast<uint32_t>(std::bit_width((std::max(size, kSmallest) - 1) / kSmallest));
        if (void* pBlock = m_free[index]; pBlock != nullptr) {
            m_free[index] = *static_cast<void**>(pBlock);
            return pBlock;
        }
        const size_t capacity = kSmallest << index;
        void* raw = std::malloc(sizeof(Header) + capacity);
        if (raw == nullptr) {
            return nullptr;
        }
        m_blocks.push_back(raw);
        void* pBlock = static_cast<char*>(raw) + sizeof(Header);
        HeaderOf(pBlock) = Header{raw, capacity, index};
        return pBlock;
    }
    // The header sits right before the block, so a block aligned less than the header would
    // misalign it.
    if (alignment < alignof(Header)) {
        alignment = alignof(Header);
    }
    if (size > std::numeric_limits<size_t>::max() - sizeof(Header) - alignment) {
        return nullptr;
    }
    void* raw = std::malloc(sizeof(Header) + size + alignment);
    if (raw == nullptr) {
        return nullptr;
    }
    // The mask needs a power of two as alignment. With raw at 0x1010, a 32-byte header and
    // alignment 64, first is 0x1030 and the block 0x1040, and the header at 0x1020 still lies
    // after raw.
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + sizeof(Header);
    void* pBlock = reinterpret_cast<void*>((first + alignment - 1) & ~(uintptr_t{alignment} - 1));
    HeaderOf(pBlock) = Header{raw, size, kHeapBlock};
    return pBlock;
}

void CVkCommandMemory::Give(void* pMemory)
{
    const Header& header = HeaderOf(pMemory);
    if (header.sizeIndex == kHeapBlock) {
        std::free(header.raw);
        return;
    }
    *static_cast<void**>(pMemory) = m_free[header.sizeIndex];
    m_free[header.sizeIndex] = pMemory;
}

void* VKAPI_PTR CVkCommandMemory::Allocate(void* pUserData, size_t size, size_t alignment,
                                           VkSystemAllocationScope /*scope*/)
{
    return static_cast<CVkCommandMemory*>(pUserData)->Take(size, alignment);
}

void* VKAPI_PTR CVkCommandMemory::Reallocate(void* pUserData, void* pOriginal, size_t size, size_t alignment,
                                             VkSystemAllocationScope /*scope*/)
{
    auto* pSelf = static_cast<CVkCommandMemory*>(pUserData);
    if (pOriginal == nullptr) {
        return pSelf->Take(size, alignment);
    }
    if (size == 0) {
        pSelf->Give(pOriginal);
        return nullptr;
    }
    const size_t capacity = HeaderOf(pOriginal).capacity;
    if (size <= capacity && reinterpret_cast<uintptr_t>(pOriginal) % alignment == 0) {
        return pOriginal;
    }
    // Taken before the original is given back, since Give writes the list link over a kept block's
    // first bytes.
    void* pMoved = pSelf->Take(size, alignment);
    if (pMoved == nullptr) {
        return nullptr;  // the original stays as it was
    }
    std::memcpy(pMoved, pOriginal, capacity < size ? capacity : size);
    pSelf->Give(pOriginal);
    return pMoved;
}

void VKAPI_PTR CVkCommandMemory::Free(void* pUserData, void* pMemory)
{
    if (pMemory != nullptr) {
        static_cast<CVkCommandMemory*>(pUserData)->Give(pMemory);
    }
}

}  // namespace Graphics
