#include <sys/mman.h>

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

}  // namespace Util
