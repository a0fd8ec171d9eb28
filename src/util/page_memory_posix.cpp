#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "util/page_memory.h"

namespace Util {

void* AllocatePages(size_t bytes)
{
    void* pBlock = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pBlock == MAP_FAILED ? nullptr : pBlock;
}

void FreePages(void* pBlock, size_t bytes)
{
    if (pBlock != nullptr) {
        ::munmap(pBlock, bytes);
    }
}

void DiscardPages(void* pBlock, size_t bytes)
{
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(pBlock);
    const uintptr_t first = (start + page - 1) / page * page;
    const uintptr_t last = (start + bytes) / page * page;
    if (pBlock != nullptr && first < last) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}

void ServeLargeBlocksFromPages()
{
    // A fixed threshold also stops the heap from raising it each time such a block is freed.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // That also freezes the size of free memory at the top of a pool that the heap gives back at 128 KiB. The
    // software renderer allocates and frees its frame's work on its threads, in blocks below the threshold: a pass
    // a few hundred KiB, a frame's binned triangles some 40 MiB at view distance 8 (more further out). Freed at the
    // top of their pool, pages given back were faulted in again on the next frame, with a flush of every core's
    // address cache each time: 10,000 faults a frame took the frame from 120 to 260 ms, whenever nothing still in
    // use happened to sit above them. So the top of a pool stays up to 256 MiB; memory a leaving player freed goes
    // back by the explicit give-back below.
    ::mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // That threshold rules only the heap's first pool. By default every further thread that allocates gets a pool
    // of its own, made of pieces of 64 MiB, and a piece that holds only freed memory is unmapped whole, whatever the
    // threshold. The software renderer's feeding thread takes and frees its frame's binned triangles in such a pool;
    // where they outgrew the piece in use (whether they did depended on what else the pool held, so it came and went
    // from launch to launch) the emptied piece went back every frame and its pages faulted in again: 3,700-5,700
    // faults a frame, 110 ms became 200. So every thread allocates from the first pool. (A larger pad at the top of
    // pools also keeps those pieces, but then large blocks are cut from the pads instead of being pages of their
    // own.) Small blocks go through each thread's own cache first, so threads seldom wait for one another.
    ::mallopt(M_ARENA_MAX, 1);
}

void GiveBackFreeHeap() { ::malloc_trim(0); }

}  // namespace Util
