/*
 * Packs a version record into one integer and spells it out as text.
 */
#include "core/version.h"

#include <string>

uint64_t VersionRecord::AsProtocolVersion() const
{
    // The unsigned casts keep a negative suffix or minor from spreading sign bits over the other
    // fields. {'a', 2, 0, 4} gives 0x61 + 0x200 + 0x400000000 = 0x400000261.
    return static_cast<uint64_t>(static_cast<uint8_t>(m_suffix)) | static_cast<uint64_t>(m_patch) << 8 |
           static_cast<uint64_t>(m_major) << 16 | static_cast<uint64_t>(static_cast<uint32_t>(m_minor)) << 32;
}

namespace App {

std::u16string VersionToString(const VersionRecord& version)
{
    const std::string text = std::to_string(version.m_major) + "." + std::to_string(version.m_minor) + "." +
                             std::to_string(version.m_patch);
    std::u16string wide(text.begin(), text.end());
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(version.m_suffix)));
    return wide;
}

}  // namespace App
