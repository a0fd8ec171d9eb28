#include "resources/resource_stream.h"

#include <sys/types.h>

namespace Resources {

size_t CResourceStream::Read(void* buffer, size_t elementSize, size_t elementCount, void* pStream)
{
    auto* stream = static_cast<CResourceStream*>(pStream);
    if (stream == nullptr || stream->m_file == nullptr || elementSize == 0 || elementCount == 0) {
        return 0;
    }
    const uint64_t used = stream->m_position - stream->m_start;
    const uint64_t left = used >= stream->m_size ? 0 : stream->m_size - used;
    // Clamp to the entry, so a read never delivers the next record's header; the product is checked first.
    const uint64_t asked = elementCount > left / elementSize ? left : static_cast<uint64_t>(elementCount) * elementSize;
    const uint64_t wanted = asked < left ? asked : left;
    const size_t bytes = std::fread(buffer, 1, static_cast<size_t>(wanted), stream->m_file);
    stream->m_position += bytes;
    return bytes / elementSize;
}

int CResourceStream::Seek(void* pStream, int64_t offset, int origin)
{
    auto* stream = static_cast<CResourceStream*>(pStream);
    if (stream == nullptr || stream->m_file == nullptr) {
        return -1;
    }
    // Sizes are unsigned 64-bit and a forged entry may announce 2^63 bytes or more, so every comparison is made
    // unsigned: no size turns negative and refuses seeks inside the bytes that are there.
    uint64_t base = 0;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = stream->m_position - stream->m_start;
        break;
    case 2:
        base = stream->m_size;
        break;
    default:
        return -1;
    }
    // Checked before the sum, so that no offset can wrap the target back into range.
    const uint64_t distance = offset < 0 ? 0 - static_cast<uint64_t>(offset) : static_cast<uint64_t>(offset);
    const bool inside =
        offset < 0 ? distance <= base : (distance <= stream->m_size && base <= stream->m_size - distance);
    if (!inside) {
        return -1;
    }
    const uint64_t target = offset < 0 ? base - distance : base + distance;
    // The file is positioned with a signed offset; a target beyond it cannot be reached.
    if (target > static_cast<uint64_t>(INT64_MAX) - stream->m_start) {
        return -1;
    }
    const uint64_t position = stream->m_start + target;
    if (fseeko(stream->m_file, static_cast<off_t>(position), SEEK_SET) != 0) {
        return -1;
    }
    stream->m_position = position;
    return 0;
}

long CResourceStream::Tell(void* pStream)
{
    auto* stream = static_cast<CResourceStream*>(pStream);
    if (stream == nullptr || stream->m_file == nullptr) {
        return -1;
    }
    return static_cast<int32_t>(stream->m_position - stream->m_start);
}

void CResourceStream::Close()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

}  // namespace Resources
