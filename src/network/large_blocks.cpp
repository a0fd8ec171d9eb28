/*
 * Fixes the allocator's mmap threshold, capped at INT_MAX because mallopt takes an int.
 */
#include "network/large_blocks.h"

#include <malloc.h>

#include <climits>

namespace Network {

void ReturnLargeBlocksWhenFreed(size_t minimumBytes)
{
    mallopt(M_MMAP_THRESHOLD, minimumBytes < INT_MAX ? static_cast<int>(minimumBytes) : INT_MAX);
}

}  // namespace Network
