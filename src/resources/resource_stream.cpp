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
    const int64_t size = static_cast<int64_t>(stream->m_size);
    int64_t base = 0;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = static_cast<int64_t>(stream->m_position - stream->m_start);
        break;
    case 2:
        base = size;
        break;
    default:
        return -1;
    }
    // Checked so that no offset can wrap the target back into range.
    if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base < INT64_MIN - offset)) {
        return -1;
    }
    const int64_t target = base + offset;
    if (target < 0 || target > size) {
        return -1;
    }
    stream->m_position = stream->m_start + static_cast<uint64_t>(target);
    return fseeko(stream->m_file, static_cast<off_t>(stream->m_position), SEEK_SET);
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
