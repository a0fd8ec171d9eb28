#pragma once
// One Ogg Vorbis file of the resource package opened for decoding into signed 16-bit little-endian PCM, channels
// interleaved. The package entry is the decoder's data source through the resource stream's read, seek and tell
// operations; the file is closed with the decoder. One thread at a time.

#include <cstdint>
#include <memory>
#include <string_view>

#include "resources/resource_stream.h"

struct OggVorbis_File;

namespace Resources {
class CResourcePack;
}

namespace Audio {

// The loop region a file may carry in its comment block, in sample frames.
struct LoopRegion {
    int32_t m_start = 0;
    int32_t m_end = 0;
};

class COggDecoder {
public:
    // How many failed reads in a row mean the file is damaged beyond what the decoder can skip.
    static constexpr int kMaxFailedReads = 32;

    COggDecoder();
    ~COggDecoder();
    COggDecoder(const COggDecoder&) = delete;
    COggDecoder& operator=(const COggDecoder&) = delete;

    // Opens the package entry (a missing entry ends the process, as every package read does) and its Vorbis
    // headers; false when the entry is not Ogg Vorbis, the file then being closed again.
    bool Open(const Resources::CResourcePack& pack, std::string_view path);
    void Close();

    int Channels() const;
    uint32_t SampleRate() const;
    // Sample frames of the whole stream, or a negative value when it cannot be told.
    int64_t TotalFrames() const;
    // true with the region when the comment block is exactly the loop comment: "VevuVuRe" with its terminating
    // zero (9 bytes), then 8 bytes of i32 start and i32 end, little-endian.
    bool ReadLoopComment(LoopRegion& region) const;

    // One read of at most maxBytes (4,096 at most): > 0 bytes delivered, 0 at the end of the stream, < 0 when the
    // decoder could not read (a hole or damage); after kMaxFailedReads failures in a row it reports the end.
    long Read(uint8_t* pOut, int maxBytes);
    bool Failed() const { return m_failedReads >= kMaxFailedReads; }
    bool SeekFrame(int64_t frame);

private:
    std::unique_ptr<OggVorbis_File> m_file;
    Resources::CResourceStream m_stream;
    bool m_open = false;
    int m_failedReads = 0;
};

}  // namespace Audio
