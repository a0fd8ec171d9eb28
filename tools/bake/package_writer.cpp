/*
 * Appends each resource to one growing buffer as a 20-byte header (8 + 4 + 8) and its data, with
 * no index or padding.
 */
#include "bake/package_writer.h"

namespace Bake {

namespace {

void PutLittleEndian(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    // Shifting gives the lowest byte first whatever the byte order of the machine.
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

void CPackageWriter::Add(Resources::ResourceKind kind, std::string_view path, std::span<const uint8_t> data)
{
    PutLittleEndian(m_bytes, data.size(), 8);
    PutLittleEndian(m_bytes, static_cast<uint32_t>(kind), 4);
    PutLittleEndian(m_bytes, Resources::ResourceKey(kind, path), 8);
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    ++m_count;
}

}  // namespace Bake
