#pragma once
// The 8-byte version record. Read as one little-endian u64, the program's own is also the network protocol version.

#include <cstdint>
#include <string>

struct VersionRecord {
    char m_suffix = 0;
    uint8_t m_patch = 0;
    uint16_t m_major = 0;
    int32_t m_minor = 0;

    // The eight bytes as one little-endian word.
    uint64_t AsProtocolVersion() const;
};
static_assert(sizeof(VersionRecord) == 8);

inline constexpr VersionRecord kProgramVersion{'a', 2, 0, 4};
inline constexpr uint64_t kProtocolVersion = 0x0000000400000261ull;

namespace App {

// major.minor.patch followed by the suffix: 0.4.2a.
std::u16string VersionToString(const VersionRecord& version);

}  // namespace App
