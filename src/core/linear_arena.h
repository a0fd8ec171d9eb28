#pragma once
// The process-wide bump allocator. Long-lived engine objects are built in place at the rising end and never freed
// one by one; localised texts and short scratch buffers come from the falling end. Main thread only: there is no lock.
//
// The two ends meeting is a broken invariant of the whole program, so it ends the process through the fatal-exit
// path instead of handing out memory that is already in use.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class CLinearArena {
public:
    static constexpr uint64_t kCapacity = 0x20000000;  // 512 MiB, taken once at start-up
    static constexpr size_t kObjectAlignment = 4;
    static constexpr size_t kMaterialAlignment = 16;

    static CLinearArena& Get();

    CLinearArena() = default;
    ~CLinearArena();
    CLinearArena(const CLinearArena&) = delete;
    CLinearArena& operator=(const CLinearArena&) = delete;

    // Take the block. The capacity is a parameter only so tests can use a small arena.
    void Create(uint64_t capacity = kCapacity);
    // Rising end: align up, hand out, move on.
    void* Allocate(size_t size, size_t alignment);
    // Falling end: align down past the request.
    void* AllocateTop(size_t bytes, size_t alignment);
    void ResetTop();
    void Reset();
    void Release();

    // Build an object in place at the rising end; its alignment is at least the type's own.
    template <typename T, typename... Args>
    T* New(Args&&... args)
    {
        const size_t alignment = alignof(T) > kObjectAlignment ? alignof(T) : kObjectAlignment;
        return ::new (Allocate(sizeof(T), alignment)) T(std::forward<Args>(args)...);
    }

    uint64_t m_capacity = kCapacity;
    unsigned char* m_block = nullptr;
    unsigned char* m_start = nullptr;
    unsigned char* m_rise = nullptr;
    unsigned char* m_fall = nullptr;
    unsigned char* m_end = nullptr;
};

// A scratch scope on the falling end: whatever is taken inside it is given back when the scope ends.
class CArenaScratch {
public:
    explicit CArenaScratch(CLinearArena& arena = CLinearArena::Get()) : m_arena(arena), m_savedFall(arena.m_fall) {}
    ~CArenaScratch() { m_arena.m_fall = m_savedFall; }
    CArenaScratch(const CArenaScratch&) = delete;
    CArenaScratch& operator=(const CArenaScratch&) = delete;

    void* Allocate(size_t bytes, size_t alignment) { return m_arena.AllocateTop(bytes, alignment); }

private:
    CLinearArena& m_arena;
    unsigned char* m_savedFall;
};
