/*
 * Hands out memory from one malloc block at two ends, the rising pointer moving up and the falling
 * one down until they would cross. Create must come first, since a request without a block ends
 * the process. Nothing is freed singly: the resets only move the pointers back, running no
 * destructors, and Release returns the whole block.
 */
#include "core/linear_arena.h"

#include <cstdlib>

#include "core/fatal_exit.h"

CLinearArena& CLinearArena::Get()
{
    static CLinearArena arena;
    return arena;
}

CLinearArena::~CLinearArena()
{
    Release();
}

void CLinearArena::Create(uint64_t capacity)
{
    // Frees the block of an earlier Create, which would otherwise leak.
    Release();
    m_capacity = capacity;
    m_block = static_cast<unsigned char*>(std::malloc(capacity));
    if (m_block == nullptr) {
        App::FatalExit(App::kFatalInternal, "the linear arena could not be allocated");
    }
    m_start = m_block;
    // The last byte of the block, not one past it.
    m_end = m_block + capacity - 1;
    m_rise = m_start;
    m_fall = m_end;
}

void* CLinearArena::Allocate(size_t size, size_t alignment)
{
    const uintptr_t rise = reinterpret_cast<uintptr_t>(m_rise);
    // A rising pointer at address 13 with alignment 4 needs 3 bytes of padding and moves to 16.
    const uintptr_t padding = rise % alignment == 0 ? 0 : alignment - rise % alignment;
    // Compare sizes, not pointers, so an absurd request cannot wrap around the address space.
    const uintptr_t room = reinterpret_cast<uintptr_t>(m_fall) - rise;
    // Padding is tested before it is subtracted, so room - padding cannot wrap below zero.
    if (m_block == nullptr || rise > reinterpret_cast<uintptr_t>(m_fall) || padding > room || size > room - padding) {
        App::FatalExit(App::kFatalInternal, "the linear arena is exhausted");
    }
    m_rise += padding;
    void* result = m_rise;
    m_rise += size;
    return result;
}

void* CLinearArena::AllocateTop(size_t bytes, size_t alignment)
{
    const uintptr_t fall = reinterpret_cast<uintptr_t>(m_fall);
    const uintptr_t down = fall % alignment + bytes;
    const uintptr_t room = fall - reinterpret_cast<uintptr_t>(m_rise);
    if (m_block == nullptr || fall < reinterpret_cast<uintptr_t>(m_rise) || down > room) {
        App::FatalExit(App::kFatalInternal, "the linear arena is exhausted");
    }
    m_fall -= down;
    return m_fall;
}

void CLinearArena::ResetTop()
{
    m_fall = m_end;
}

void CLinearArena::Reset()
{
    m_rise = m_start;
    m_fall = m_end;
}

void CLinearArena::Release()
{
    std::free(m_block);
    m_block = nullptr;
    // A null block makes later requests fail until Create runs again, and a repeated Release does
    // nothing.
    m_start = m_rise = m_fall = m_end = nullptr;
}
