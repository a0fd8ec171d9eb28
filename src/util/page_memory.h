#pragma once
// Large blocks taken straight from the system in whole pages: they come zeroed, a page is committed only when it is
// first written, and a freed block goes back to the system at once. A block of the heap instead may be served from
// memory the heap recycled, which the heap must clear, so every page is committed whether it is used or not.

#include <cstddef>

namespace Util {

// A zeroed block of at least `bytes` bytes, or null when the system has none.
void* AllocatePages(size_t bytes);
// Gives back a block of AllocatePages with the size it was asked for; null is ignored.
void FreePages(void* pBlock, size_t bytes);
// Hands the memory of every whole page inside [pBlock, pBlock + bytes) back to the system while the block stays
// mapped: those pages read as zeros afterwards and cost nothing until written again. The pieces of pages at either
// end, which a neighbouring block may share, keep their contents. Only for blocks of AllocatePages.
void DiscardPages(void* pBlock, size_t bytes);
// From the start of the program: heap blocks of 256 KiB and more are served as whole pages of their own and go back
// to the system when freed. Without it the heap starts serving them from its pools once such blocks have been freed,
// and the memory of freed meshes and targets stays resident in those pools. Smaller blocks freed at the top of a
// pool stay there up to 256 MiB, for the next ones: the software renderer's frame frees and takes again tens of MiB.
// Every thread allocates from that one pool (by default further threads get pools of their own, which give memory
// back on rules of their own).
void ServeLargeBlocksFromPages();
// Hands every whole page of the heap that holds only freed memory back to the system; the pages stay mapped and cost
// nothing until written again. The heap keeps what is freed for later use: after a burst of short-lived objects
// (players coming and going) it can hold tens of MiB that nothing asks for again soon.
void GiveBackFreeHeap();

}  // namespace Util
