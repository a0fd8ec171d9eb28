#pragma once
// Little-endian field access for message bodies. Bodies are packed with no padding, so every field is read and
// written byte by byte at its offset, never through a cast of a struct.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"

namespace Network {

inline void PutU8(uint8_t* out, uint8_t v) { out[0] = v; }
inline void PutU16(uint8_t* out, uint16_t v)
{
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
inline void PutU64(uint8_t* out, uint64_t v)
{
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
inline void PutI32(uint8_t* out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }
inline void PutF32(uint8_t* out, float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    PutU32(out, bits);
}

inline uint8_t GetU8(const uint8_t* in) { return in[0]; }
inline uint16_t GetU16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }
inline uint32_t GetU32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) | (static_cast<uint32_t>(in[2]) << 16) |
           (static_cast<uint32_t>(in[3]) << 24);
}
inline uint64_t GetU64(const uint8_t* in)
{
    return static_cast<uint64_t>(GetU32(in)) | (static_cast<uint64_t>(GetU32(in + 4)) << 32);
}
inline int32_t GetI32(const uint8_t* in) { return static_cast<int32_t>(GetU32(in)); }
inline float GetF32(const uint8_t* in)
{
    const uint32_t bits = GetU32(in);
    float v = 0.0f;
    std::memcpy(&v, &bits, 4);
    return v;
}

// A cursor over a body the caller has sized; it writes fields in order.
class CWireWriter {
public:
    explicit CWireWriter(uint8_t* out) : m_out(out) {}
    CWireWriter& U8(uint8_t v) { PutU8(Take(1), v); return *this; }
    CWireWriter& U16(uint16_t v) { PutU16(Take(2), v); return *this; }
    CWireWriter& U32(uint32_t v) { PutU32(Take(4), v); return *this; }
    CWireWriter& U64(uint64_t v) { PutU64(Take(8), v); return *this; }
    CWireWriter& I32(int32_t v) { PutI32(Take(4), v); return *this; }
    CWireWriter& F32(float v) { PutF32(Take(4), v); return *this; }
    CWireWriter& V3(const Math::Vector3& v) { return F32(v.x).F32(v.y).F32(v.z); }
    CWireWriter& Key(const Math::VectorInt3& key) { return I32(key.x).I32(key.y).I32(key.z); }
    CWireWriter& Bytes(const void* bytes, size_t count)
    {
        if (count != 0) {
            std::memcpy(Take(count), bytes, count);
        }
        return *this;
    }
    CWireWriter& Bytes(std::span<const uint8_t> bytes) { return Bytes(bytes.data(), bytes.size()); }
    CWireWriter& Zeros(size_t count)
    {
        std::memset(Take(count), 0, count);
        return *this;
    }
    size_t Offset() const { return m_offset; }

private:
    uint8_t* Take(size_t count)
    {
        uint8_t* at = m_out + m_offset;
        m_offset += count;
        return at;
    }
    uint8_t* m_out;
    size_t m_offset = 0;
};

// A cursor over a received body that never reads past its end: once a read would overrun, every later read yields
// zero and Ok() answers false.
class CWireReader {
public:
    explicit CWireReader(std::span<const uint8_t> body) : m_body(body) {}
    uint8_t U8() { const uint8_t* p = Take(1); return p ? GetU8(p) : 0; }
    uint16_t U16() { const uint8_t* p = Take(2); return p ? GetU16(p) : 0; }
    uint32_t U32() { const uint8_t* p = Take(4); return p ? GetU32(p) : 0; }
    uint64_t U64() { const uint8_t* p = Take(8); return p ? GetU64(p) : 0; }
    int32_t I32() { const uint8_t* p = Take(4); return p ? GetI32(p) : 0; }
    float F32() { const uint8_t* p = Take(4); return p ? GetF32(p) : 0.0f; }
    Math::Vector3 V3()
    {
        Math::Vector3 v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }
    Math::VectorInt3 Key()
    {
        Math::VectorInt3 key;
        key.x = I32();
        key.y = I32();
        key.z = I32();
        return key;
    }
    void Bytes(void* out, size_t count)
    {
        const uint8_t* p = Take(count);
        if (p != nullptr && count != 0) {
            std::memcpy(out, p, count);
        }
    }
    // A view of the next count bytes inside the body (empty when they are not all there).
    std::span<const uint8_t> View(size_t count)
    {
        const uint8_t* p = Take(count);
        return p ? std::span<const uint8_t>(p, count) : std::span<const uint8_t>();
    }
    void Skip(size_t count) { Take(count); }
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_ok && m_offset == m_body.size(); }
    size_t Remaining() const { return m_ok ? m_body.size() - m_offset : 0; }

private:
    const uint8_t* Take(size_t count)
    {
        if (!m_ok || count > m_body.size() - m_offset) {
            m_ok = false;
            return nullptr;
        }
        const uint8_t* at = m_body.data() + m_offset;
        m_offset += count;
        return at;
    }
    std::span<const uint8_t> m_body;
    size_t m_offset = 0;
    bool m_ok = true;
};

// UTF-16 text as it travels: the units little-endian, then one zero unit.
inline std::vector<uint8_t> EncodeWireText(std::u16string_view text)
{
    std::vector<uint8_t> bytes((text.size() + 1) * 2, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        PutU16(bytes.data() + 2 * i, static_cast<uint16_t>(text[i]));
    }
    return bytes;
}

// The text of count wire units, up to the first zero unit.
inline std::u16string DecodeWireText(std::span<const uint8_t> units)
{
    std::u16string text;
    for (size_t i = 0; 2 * i + 1 < units.size(); ++i) {
        const char16_t unit = static_cast<char16_t>(GetU16(units.data() + 2 * i));
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

inline bool IsFinite(float v) { return std::isfinite(v); }

}  // namespace Network
