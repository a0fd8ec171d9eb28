#pragma once
// Large blocks go straight back to the system when they are freed. The allocator otherwise raises its threshold
// for that after the first large block it frees and keeps later ones in its heap, so the memory a burst of
// messages took would stay with the process after the buffers gave it back. Process-wide; the host sets it when
// it starts.

#include <cstddef>

namespace Network {

// Blocks of at least minimumBytes are mapped on their own and returned when freed.
void ReturnLargeBlocksWhenFreed(size_t minimumBytes);

}  // namespace Network
