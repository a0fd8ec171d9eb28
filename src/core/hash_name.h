#pragma once
// The 64-bit FNV-1a hash that keys every named resource, scene, sound, shader, material and localised text.
// Which units are hashed depends on what the name is; each form below says so.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/math_types.h"

inline constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
inline constexpr uint64_t kFnvPrime = 0x100000001b3ull;

constexpr uint64_t HashStep(uint64_t hash, uint64_t unit)
{
    return (hash ^ unit) * kFnvPrime;
}

// Narrow names (resources, resource kinds with their paths, shaders, materials, scenes): each byte sign-extended.
constexpr uint64_t HashName(std::string_view name)
{
    uint64_t hash = kFnvOffsetBasis;
    for (char c : name) {
        hash = HashStep(hash, static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c))));
    }
    return hash;
}

// Localisation keys and world seed texts: each UTF-16 code unit, zero-extended.
constexpr uint64_t HashName(std::u16string_view name)
{
    uint64_t hash = kFnvOffsetBasis;
    for (char16_t unit : name) {
        hash = HashStep(hash, static_cast<uint64_t>(unit));
    }
    return hash;
}

// Player names: the bytes of the UTF-16 text, low byte of each unit first, unsigned.
constexpr uint64_t HashNameUtf16Bytes(std::u16string_view name)
{
    uint64_t hash = kFnvOffsetBasis;
    for (char16_t unit : name) {
        hash = HashStep(hash, static_cast<uint64_t>(unit & 0xFF));
        hash = HashStep(hash, static_cast<uint64_t>(unit >> 8));
    }
    return hash;
}

// Chunk keys: the 12 little-endian bytes of the three coordinates, each sign-extended.
constexpr uint64_t HashChunkKey(const Math::VectorInt3& key)
{
    uint64_t hash = kFnvOffsetBasis;
    for (int32_t coordinate : {key.x, key.y, key.z}) {
        const uint32_t bits = static_cast<uint32_t>(coordinate);
        for (int shift = 0; shift < 32; shift += 8) {
            const auto byte = static_cast<signed char>(static_cast<unsigned char>(bits >> shift));
            hash = HashStep(hash, static_cast<uint64_t>(static_cast<int64_t>(byte)));
        }
    }
    return hash;
}

// For unordered maps keyed by chunk key.
struct ChunkKeyHash {
    size_t operator()(const Math::VectorInt3& key) const { return static_cast<size_t>(HashChunkKey(key)); }
};

static_assert(HashName(std::string_view("screen_quad_colored")) == 0xe3a3aa4ed74ab18cull);
