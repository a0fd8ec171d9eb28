#pragma once
// One sound of the resource package as 16-bit PCM: its format, its length, an optional loop region and, unless the
// sound is streamed, the whole decoded sample data in the linear arena for the life of the process. Buffers are made
// once at start-up (main thread) and registered under their sound key; afterwards they are only read.
//
// A file that is not Ogg Vorbis, is damaged past what the decoder can skip, or announces more audio than a sound
// may hold is refused with a log line: the buffer then holds no audio and every source on it stays silent.

#include <cstdint>
#include <string_view>

#include "core/object.h"

namespace Resources {
class CResourcePack;
}

namespace Audio {

enum AudioCodec : uint32_t {
    CodecOggVorbis = 2,
};

class CAudioBuffer : public IObject {
public:
    // Decoded audio a whole-file buffer may hold (about six minutes of 44.1 kHz stereo).
    static constexpr uint64_t kMaxDecodedBytes = 64ull << 20;

    // Decodes the package entry at path ("../Resources/Audio/..."), then registers itself under the key in the
    // pack's audio-buffer registry.
    CAudioBuffer(std::string_view path, uint64_t key, bool streamed,
                 Resources::CResourcePack* pPack = nullptr);
    ~CAudioBuffer() override = default;
    CAudioBuffer(const CAudioBuffer&) = delete;
    CAudioBuffer& operator=(const CAudioBuffer&) = delete;

    // false when the file was refused.
    static bool DecodeOgg(CAudioBuffer& buffer, std::string_view path);

    uint32_t Frames() const { return m_blockAlign != 0 ? m_dataBytes / m_blockAlign : 0; }
    bool HasAudio() const { return m_dataBytes != 0 && (m_streamed != 0 || m_samples != nullptr); }

    uint8_t m_streamed = 0;
    uint32_t m_dataOffset = 0;
    uint16_t m_formatTag = 1;
    uint16_t m_bitsPerSample = 16;
    uint16_t m_channels = 0;
    uint16_t m_blockAlign = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_bytesPerSecond = 0;
    uint32_t m_dataBytes = 0;
    int32_t m_loopStart = 0;
    int32_t m_loopEnd = 0;
    uint32_t m_codec = CodecOggVorbis;
    std::string_view m_path;  // its characters live in the arena
    uint64_t m_key = 0;
    uint8_t* m_samples = nullptr;
    Resources::CResourcePack* m_pack = nullptr;  // where the file is read from (streams read it again)
};

}  // namespace Audio
