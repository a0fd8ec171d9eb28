/*
 * Reads a package entry through libvorbisfile and delivers interleaved 16-bit PCM. Open has to
 * succeed first; without an open file the queries return 0, -1 or false and Read returns 0. Read
 * counts failures in a row, which turns a badly damaged file into an end of stream for its caller.
 */
#include "audio/ogg_decoder.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "resources/resource_pack.h"

namespace Audio {

namespace {

constexpr char kLoopCommentName[] = "VevuVuRe";  // with its terminating zero: 9 bytes
constexpr int kMaxReadBytes = 4096;

// Builds the value from the highest byte down: 44 AC 00 00 (hex) gives 0xAC, then 0xAC44, which is
// 44,100. The cast to uint8_t keeps a byte above 127 from being sign-extended.
int32_t LittleEndianI32(const char* bytes)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<uint8_t>(bytes[i]);
    }
    return static_cast<int32_t>(value);
}

}  // namespace

COggDecoder::COggDecoder() : m_file(std::make_unique<OggVorbis_File>()) {}

COggDecoder::~COggDecoder()
{
    Close();
}

bool COggDecoder::Open(const Resources::CResourcePack& pack, std::string_view path)
{
    Close();
    pack.Open(path, Resources::ResourceKind::Audio, m_stream);
    // With no close callback, ov_clear leaves the stream open, so Close shuts it separately.
    const ov_callbacks callbacks = {Resources::CResourceStream::Read, Resources::CResourceStream::Seek, nullptr,
                                    Resources::CResourceStream::Tell};
    if (ov_open_callbacks(&m_stream, m_file.get(), nullptr, 0, callbacks) != 0) {
        // ov_open_callbacks leaves nothing to clear on failure, and the stream's file is ours to close.
        m_stream.Close();
        return false;
    }
    m_open = true;
    m_failedReads = 0;
    return true;
}

void COggDecoder::Close()
{
    // ov_clear may run only on a file that was opened; the flag also makes a repeated Close
    // harmless.
    if (m_open) {
        ov_clear(m_file.get());
        m_open = false;
    }
    m_stream.Close();
}

int COggDecoder::Channels() const
{
    const vorbis_info* pInfo = m_open ? ov_info(m_file.get(), -1) : nullptr;
    return pInfo != nullptr ? pInfo->channels : 0;
}

uint32_t COggDecoder::SampleRate() const
{
    const vorbis_info* pInfo = m_open ? ov_info(m_file.get(), -1) : nullptr;
    return pInfo != nullptr && pInfo->rate > 0 ? static_cast<uint32_t>(pInfo->rate) : 0;
}

int64_t COggDecoder::TotalFrames() const
{
    return m_open ? ov_pcm_total(m_file.get(), -1) : -1;
}

bool COggDecoder::ReadLoopComment(LoopRegion& region) const
{
    const vorbis_comment* pComment = m_open ? ov_comment(m_file.get(), -1) : nullptr;
    // The order matters: the lengths are checked before the bytes are read. The second comment is
    // binary and may hold zeros, so its stored length counts, not a string length.
    if (pComment == nullptr || pComment->comments != 2 || pComment->comment_lengths[0] != 9 ||
        std::strcmp(pComment->user_comments[0], kLoopCommentName) != 0 || pComment->comment_lengths[1] != 8) {
        return false;
    }
    region.m_start = LittleEndianI32(pComment->user_comments[1]);
    region.m_end = LittleEndianI32(pComment->user_comments[1] + 4);
    return true;
}

long COggDecoder::Read(uint8_t* pOut, int maxBytes)
{
    if (!m_open || Failed()) {
        return 0;
    }
    int section = 0;
    // The arguments 0, 2, 1 ask for little-endian, two-byte, signed samples. One call may deliver
    // less than requested.
    const long got = ov_read(m_file.get(), reinterpret_cast<char*>(pOut), std::min(maxBytes, kMaxReadBytes), 0, 2, 1,
                             &section);
    // One good read resets the count. Once the limit is reached Read returns early, so seeking
    // does not revive the decoder; a new Open does.
    m_failedReads = got < 0 ? m_failedReads + 1 : 0;
    return got;
}

bool COggDecoder::SeekFrame(int64_t frame)
{
    return m_open && ov_pcm_seek(m_file.get(), frame) == 0;
}

}  // namespace Audio
