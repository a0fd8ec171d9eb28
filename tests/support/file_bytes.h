/*
 * Reads and writes whole files for tests and builds the bytes a file is expected to hold. Bytes
 * appends one value after another, and each call returns the object so that calls can be chained.
 * The wider numbers are split into halves down to U8, low half first, whatever the byte order of
 * the machine.
 */
#pragma once
// Reading and writing whole test files, and building expected file bytes.

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TestFiles {

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian byte building for expected files.
struct Bytes {
    std::vector<uint8_t> m_bytes;
    Bytes& U8(uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    Bytes& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    Bytes& U64(uint64_t v) { return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)); }
    // The bits are kept exactly: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
    Bytes& F32(float v) { return U32(std::bit_cast<uint32_t>(v)); }
    Bytes& Fill(size_t count, uint8_t v)
    {
        m_bytes.insert(m_bytes.end(), count, v);
        return *this;
    }
    Bytes& Str(const std::string& utf8)
    {
        // The length is one byte and counts bytes, not characters, so the text may have at most
        // 255.
        U8(static_cast<uint8_t>(utf8.size()));
        m_bytes.insert(m_bytes.end(), utf8.begin(), utf8.end());
        return *this;
    }
    // A digest {first, second} as files store it: first word first, little-endian.
    Bytes& Digest(uint64_t first, uint64_t second) { return U64(first).U64(second); }
};

}  // namespace TestFiles
