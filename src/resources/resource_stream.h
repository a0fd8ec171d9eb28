#pragma once
// A read stream bounded to one entry of the resource package. Its three operations have the shape of the Ogg
// decoder's read, seek and tell callbacks. The stream does not close its file on destruction: whoever finishes
// reading calls Close. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace Resources {

class CResourceStream {
public:
    CResourceStream() = default;
    virtual ~CResourceStream() = default;

    // Reads at most the bytes left in the entry; returns whole elements read.
    static size_t Read(void* buffer, size_t elementSize, size_t elementCount, void* pStream);
    // origin 0 start, 1 current, 2 end, all relative to the entry; 0 or -1 (position unchanged).
    static int Seek(void* pStream, int64_t offset, int origin);
    // Position within the entry, or -1 without a file.
    static long Tell(void* pStream);

    void Close();

    uint64_t m_start = 0;
    uint64_t m_position = 0;
    uint64_t m_size = 0;
    std::FILE* m_file = nullptr;
};

}  // namespace Resources
