/*
 * Decodes one packaged sound into a buffer and registers it. The constructor runs DecodeOgg first
 * and registers the buffer whatever the outcome, so users must ask HasAudio before relying on it.
 * DecodeOgg checks the loop region and the announced length, then sets the format, and only for a
 * sound that is not streamed allocates memory and has DecodeSamples fill it.
 */
#include "audio/audio_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "audio/ogg_decoder.h"
#include "core/debug_log.h"
#include "core/linear_arena.h"
#include "resources/resource_pack.h"

namespace Audio {

namespace {

// A loop comment must name a region inside the sound: the end past the start, both within the stream. {0, 0}
// stands for the whole sound.
bool IsLoopRegionInside(const LoopRegion& region, int64_t totalFrames)
{
    if (region.m_start == 0 && region.m_end == 0) {
        return true;
    }
    // In a sound of 1000 frames, 0 to 1000 passes, while 500 to 500 and 0 to 1001 do not.
    return region.m_start >= 0 && region.m_start < region.m_end && region.m_end <= totalFrames;
}

// The copy lets the buffer keep its path after the caller's characters are gone. It has no
// terminating zero, which is why DecodeOgg builds a string for its log lines.
std::string_view CopyToArena(std::string_view text)
{
    if (text.empty()) {
        return {};
    }
    auto* pChars = static_cast<char*>(CLinearArena::Get().Allocate(text.size(), 1));
    std::memcpy(pChars, text.data(), text.size());
    return {pChars, text.size()};
}

// Fills the samples with whole reads; false when the decoder gave up. Never writes past dataBytes, and shrinks
// dataBytes to what was decoded when the stream ends early.
bool DecodeSamples(COggDecoder& decoder, CAudioBuffer& buffer)
{
    uint8_t scratch[4096];
    uint32_t filled = 0;
    while (filled < buffer.m_dataBytes) {
        const long got = decoder.Read(scratch, sizeof(scratch));
        if (got == 0) {
            break;
        }
        if (got < 0) {
            continue;  // a hole the decoder skips; Read gives up by itself when damage persists
        }
        const uint32_t take = std::min<uint32_t>(static_cast<uint32_t>(got), buffer.m_dataBytes - filled);
        std::memcpy(buffer.m_samples + filled, scratch, take);
        filled += take;
    }
    // The loop ends in the same way at the end of the stream and when the decoder gives up; only
    // Failed tells the two apart.
    if (decoder.Failed()) {
        return false;
    }
    // Cuts a trailing partial frame: with 4-byte frames, 4098 decoded bytes become 4096.
    buffer.m_dataBytes = filled - filled % buffer.m_blockAlign;
    return true;
}

}  // namespace

CAudioBuffer::CAudioBuffer(std::string_view path, uint64_t key, bool streamed, Resources::CResourcePack* pPack)
    : m_streamed(streamed ? 1 : 0), m_path(CopyToArena(path)), m_key(key),
      m_pack(pPack != nullptr ? pPack : &Resources::CResourcePack::Get())
{
    DecodeOgg(*this, m_path);
    m_pack->RegisterAudioBuffer(this, key);
}

bool CAudioBuffer::DecodeOgg(CAudioBuffer& buffer, std::string_view path)
{
    const std::string name(path);
    COggDecoder decoder;
    if (!decoder.Open(*buffer.m_pack, path)) {
        DebugLog(kLogWarning, kLogChannelGeneral, "Audio: %s is not an Ogg Vorbis file", name.c_str());
        return false;
    }
    const int64_t totalFrames = decoder.TotalFrames();
    LoopRegion loop;
    if (decoder.ReadLoopComment(loop)) {
        // A bad loop region does not refuse the sound. The loop fields stay at {0, 0}, and
        // decoding goes on.
        if (IsLoopRegionInside(loop, totalFrames)) {
            buffer.m_loopStart = loop.m_start;
            buffer.m_loopEnd = loop.m_end;
            DebugLog(kLogInfo, kLogChannelGeneral, "File: %s, Start: %d, End: %d", name.c_str(), loop.m_start,
                     loop.m_end);
        } else {
            DebugLog(kLogWarning, kLogChannelGeneral, "Audio: %s has a loop region outside the sound (%d to %d)",
                     name.c_str(), loop.m_start, loop.m_end);
        }
    }

    const uint64_t blockAlign = static_cast<uint64_t>(decoder.Channels()) * 2;
    // A streamed sound holds no samples here, so its length only has to fit the 32-bit
    // m_dataBytes. A whole sound is held to kMaxDecodedBytes: at 4 bytes per stereo frame,
    // 16,777,216 frames just pass.
    const uint64_t limit = buffer.m_streamed != 0 ? std::numeric_limits<uint32_t>::max() : kMaxDecodedBytes;
    // A negative length is ruled out before the cast to unsigned, which would turn it into a huge
    // count.
    if (totalFrames < 0 || blockAlign == 0 || static_cast<uint64_t>(totalFrames) * blockAlign > limit) {
        DebugLog(kLogWarning, kLogChannelGeneral, "Audio: %s announces an unusable length", name.c_str());
        return false;
    }
    buffer.m_channels = static_cast<uint16_t>(decoder.Channels());
    buffer.m_sampleRate = decoder.SampleRate();
    buffer.m_blockAlign = static_cast<uint16_t>(blockAlign);
    buffer.m_bytesPerSecond = buffer.m_sampleRate * buffer.m_blockAlign;
    buffer.m_dataBytes = static_cast<uint32_t>(static_cast<uint64_t>(totalFrames) * blockAlign);

    // A streamed sound keeps its byte length with no samples, which HasAudio accepts. A sound of
    // no frames also returns true here, yet HasAudio reports false for it.
    if (buffer.m_streamed == 0 && buffer.m_dataBytes != 0) {
        buffer.m_samples = static_cast<uint8_t*>(CLinearArena::Get().Allocate(buffer.m_dataBytes, blockAlign));
        if (!DecodeSamples(decoder, buffer)) {
            DebugLog(kLogWarning, kLogChannelGeneral, "Audio: %s could not be decoded", name.c_str());
            // The length is cleared along with the pointer so that Frames and HasAudio report an
            // empty sound; the format fields keep their values.
            buffer.m_samples = nullptr;
            buffer.m_dataBytes = 0;
            return false;
        }
    }
    return true;
}

}  // namespace Audio
