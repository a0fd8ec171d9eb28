#pragma once
// The aligned heap: objects that are replaced while playing (chunk meshes and their renderers, GPU objects made on
// job threads) come from here rather than the arena, and go back through the deferred-destruction queue.

#include <cstddef>
#include <new>
#include <utility>

inline constexpr std::align_val_t kAlignedHeapAlignment{16};

template <typename T, typename... Args>
T* NewAligned(Args&&... args)
{
    static_assert(alignof(T) <= static_cast<size_t>(kAlignedHeapAlignment));
    void* memory = ::operator new(sizeof(T), kAlignedHeapAlignment);
    return ::new (memory) T(std::forward<Args>(args)...);
}

// Destroy an object made by NewAligned through its (virtual) destructor and give its memory back.
template <typename T>
void DeleteAligned(T* pObject)
{
    if (pObject == nullptr) {
        return;
    }
    pObject->~T();
    ::operator delete(static_cast<void*>(pObject), kAlignedHeapAlignment);
}
