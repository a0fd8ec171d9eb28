/*
 * Turns Ogg Vorbis files into audio buffers and checks the format, length and loop region that
 * come out, and what is left of damaged input. Most tests encode a tone in memory, put it into a
 * test package under kPath and build a CAudioBuffer straight from that package's pack. The first
 * test walks the sound manifest against the global resource pack instead, and the second reads the
 * system's sound theme if it is there. Sizes are in bytes: frames times channels times the two
 * bytes of a 16-bit sample.
 */
#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/baked_sounds.h"
#include "audio/ogg_decoder.h"
#include "bake/sound_baker.h"
#include "core/debug_log.h"
#include "core/utf.h"
#include "graphics/resource_manifest.h"
#include "support/file_bytes.h"

namespace {

using TestAudio::CTestPackage;
using TestAudio::EncodeTone;

constexpr const char* kPath = "../Resources/Audio/Test/tone.ogg";

// Lines logged while the object lives.
class CLogCapture {
public:
    CLogCapture()
    {
        // The sink holds this object's address, so the destructor has to take it away before
        // m_lines is gone. It installs an empty sink, not the previous one, so two captures should
        // not overlap.
        SetDebugLogSink([this](const std::u16string& line) { m_lines.push_back(Util::WideToUtf8(line)); });
    }
    ~CLogCapture() { SetDebugLogSink({}); }
    std::vector<std::string> m_lines;
};

TEST(AudioBuffer, EveryBakedSoundDecodesWholeWithItsLoopRegion)
{
    TestAudio::EnsureBakedSounds();
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    EXPECT_EQ(pack.m_audioBuffers.Count(), App::ManifestSounds().size());
    for (const App::ManifestSound& sound : App::ManifestSounds()) {
        // Buffers are found by the hash of the sound's name, while m_path is built from its file.
        // With distinct names, a hit for each entry and the equal counts above mean that the pack
        // holds the manifest's sounds and no others.
        const Resources::ResourceNode* pNode = pack.m_audioBuffers.FindNode(HashName(sound.name));
        ASSERT_NE(pNode, nullptr) << sound.name;
        const auto& buffer = *static_cast<const Audio::CAudioBuffer*>(pNode->m_object);
        EXPECT_EQ(buffer.m_path, "../Resources/Audio/" + std::string(sound.file));
        EXPECT_EQ(buffer.m_channels, 1);
        EXPECT_EQ(buffer.m_blockAlign, 2);
        EXPECT_EQ(buffer.m_sampleRate, 44100u);
        // One channel of 2 bytes at 44100 frames a second gives 88200 bytes.
        EXPECT_EQ(buffer.m_bytesPerSecond, 88200u);
        EXPECT_EQ(buffer.m_codec, Audio::CodecOggVorbis);
        EXPECT_GT(buffer.Frames(), 1000u) << sound.name;
        EXPECT_EQ(buffer.m_streamed != 0, sound.streamed) << sound.name;
        // A streamed sound keeps its format and length but no decoded samples, so m_samples must
        // be tested before it is read.
        EXPECT_EQ(buffer.m_samples == nullptr, sound.streamed) << sound.name;
        // The baker gives every looping sound a loop over its whole length; the others carry no comment.
        if (buffer.m_loopEnd != 0) {
            EXPECT_EQ(buffer.m_loopStart, 0) << sound.name;
            EXPECT_EQ(static_cast<uint32_t>(buffer.m_loopEnd), buffer.Frames()) << sound.name;
        }
        if (!sound.streamed) {
            // The sounds are mono, so the frame count is also the sample count; with two channels
            // this range would cover half the data.
            const auto* pSamples = reinterpret_cast<const int16_t*>(buffer.m_samples);
            EXPECT_TRUE(std::any_of(pSamples, pSamples + buffer.Frames(), [](int16_t s) { return s != 0; }))
                << sound.name << " decodes to silence";
        }
    }
}

TEST(AudioBuffer, StereoSystemSoundsDecodeWithTheirFormat)
{
    const std::filesystem::path folder = "/usr/share/sounds/freedesktop/stereo";
    if (!std::filesystem::is_directory(folder)) {
        // A missing theme depends on the machine, so the test is skipped and not failed. A folder
        // that exists without any .oga file does fail, at the assertion below.
        GTEST_SKIP() << "the freedesktop sound theme is not installed";
    }
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".oga") {
            files.emplace_back("../Resources/Audio/System/" + entry.path().filename().string(),
                               TestFiles::ReadBytes(entry.path()));
        }
    }
    ASSERT_FALSE(files.empty());
    // The package is built before the buffers that read from it and is destroyed after them.
    CTestPackage package(files);
    for (const auto& [path, bytes] : files) {
        Audio::CAudioBuffer buffer(path, HashName(path), false, &package.Pack());
        ASSERT_TRUE(buffer.HasAudio()) << path;
        EXPECT_EQ(buffer.m_blockAlign, buffer.m_channels * 2) << path;
        EXPECT_EQ(buffer.m_bytesPerSecond, buffer.m_sampleRate * buffer.m_blockAlign) << path;
        EXPECT_EQ(buffer.m_dataBytes % buffer.m_blockAlign, 0u) << path;
        if (buffer.m_channels == 2) {
            EXPECT_EQ(buffer.m_blockAlign, 4) << path;
        }
    }
}

TEST(AudioBuffer, LoopCommentIsTakenOnlyInItsExactLayout)
{
    // Two comments come back: a name that ends in a zero byte and a value of 8 bytes. The cases
    // below spoil one property at a time: value size, name ending, number of comments, or the
    // range within the 4000-frame sound.
    const std::vector<std::string> loop = Bake::LoopComments(100, 900);
    struct Case {
        const char* name;
        std::vector<std::string> comments;
        int32_t start;
        int32_t end;
        bool logged;
    };
    const Case cases[] = {
        {"no comments", {}, 0, 0, false},
        {"the loop comment", loop, 100, 900, true},
        {"second comment not 8 bytes", {loop[0], loop[1] + "x"}, 0, 0, false},
        {"name without its zero", {"VevuVuRe", loop[1]}, 0, 0, false},
        {"a third comment", {loop[0], loop[1], "ARTIST=x"}, 0, 0, false},
        {"end before start", Bake::LoopComments(900, 100), 0, 0, false},
        {"end past the sound", Bake::LoopComments(0, 5000), 0, 0, false},
        {"negative start", Bake::LoopComments(-10, 100), 0, 0, false},
    };
    for (const Case& c : cases) {
        CTestPackage package({{kPath, EncodeTone(4000, 1, c.comments)}});
        CLogCapture log;
        Audio::CAudioBuffer buffer(kPath, 1, false, &package.Pack());
        EXPECT_EQ(buffer.m_loopStart, c.start) << c.name;
        EXPECT_EQ(buffer.m_loopEnd, c.end) << c.name;
        // A rejected loop comment costs only the loop region; the sound itself still decodes to
        // its full 4000 frames.
        EXPECT_EQ(buffer.Frames(), 4000u) << c.name;
        const std::string line = "File: " + std::string(kPath) + ", Start: 100, End: 900";
        EXPECT_EQ(std::count(log.m_lines.begin(), log.m_lines.end(), line), c.logged ? 1 : 0) << c.name;
    }
}

TEST(AudioBuffer, DamagedFilesAreRefusedWithoutHarm)
{
    const std::vector<uint8_t> good = EncodeTone(20000, 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"not Ogg", std::vector<uint8_t>(3000, 0x5A)},
        {"headers only", std::vector<uint8_t>(good.begin(), good.begin() + 200)},
        {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
    };
    // The offsets hit the headers near the start, the audio in the middle and the tail. The last
    // one lies 40 bytes before the end, so the limit in the inner loop cuts its 64-byte run to 40.
    for (size_t offset : {size_t{30}, size_t{120}, good.size() / 3, good.size() / 2, good.size() - 40}) {
        std::vector<uint8_t> bytes = good;
        for (size_t i = offset; i < std::min(offset + 64, bytes.size()); ++i) {
            // XOR with a nonzero constant changes each byte it touches, so no part of the run
            // stays intact by chance.
            bytes[i] ^= 0xA5;
        }
        cases.push_back({"scrambled", bytes});
    }
    for (const Case& c : cases) {
        CTestPackage package({{kPath, c.bytes}});
        Audio::CAudioBuffer buffer(kPath, 2, false, &package.Pack());
        // Whatever survives is whole frames inside what was announced; a refused file holds nothing.
        EXPECT_LE(buffer.m_dataBytes, 20000u * 4) << c.name;
        // A file refused before its format is known has a block size of 0, and the test for it
        // avoids a division by zero.
        EXPECT_EQ(buffer.m_blockAlign == 0 ? 0 : buffer.m_dataBytes % buffer.m_blockAlign, 0u) << c.name;
        EXPECT_EQ(buffer.HasAudio(), buffer.m_samples != nullptr && buffer.m_dataBytes != 0) << c.name;
        // Even a refused file is registered under its key, so a lookup gives an empty buffer and
        // not null.
        EXPECT_EQ(package.Pack().FindAudioBuffer(2), &buffer) << c.name;
    }
}

// The last page's granule position is the stream's length as the decoder announces it. A file whose last page
// claims far fewer frames than its pages hold must not be decoded past the space taken for it.
TEST(AudioBuffer, AudioBeyondTheAnnouncedLengthIsNotWrittenPastTheBuffer)
{
    std::vector<uint8_t> bytes = EncodeTone(30000, 1);
    // Find the last page ("OggS") and set its granule position to 1000 frames, with a fresh checksum.
    size_t last = 0;
    // Each match overwrites the previous one, which leaves the start of the last page. Adding 4 to
    // i, where one could subtract it from the size, keeps the unsigned arithmetic from wrapping on
    // short input.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] == 'O' && bytes[i + 1] == 'g' && bytes[i + 2] == 'g' && bytes[i + 3] == 'S') {
            last = i;
        }
    }
    ASSERT_GT(last, 0u);
    for (int b = 0; b < 8; ++b) {
        // The granule position is a 64-bit little-endian number at byte 6 of the page header: 1000
        // is 0x03E8, so the bytes are E8, 03 and six zeros.
        bytes[last + 6 + static_cast<size_t>(b)] = static_cast<uint8_t>(b == 0 ? 1000 & 0xFF : b == 1 ? 1000 >> 8 : 0);
    }
    ogg_page page;
    // Byte 26 counts the entries of the segment table, one byte each, so the header takes 27 bytes
    // plus that count. The body runs to the end of the file because this is the last page.
    const size_t segments = bytes[last + 26];
    page.header = bytes.data() + last;
    page.header_len = static_cast<long>(27 + segments);
    page.body = bytes.data() + last + 27 + segments;
    page.body_len = static_cast<long>(bytes.size() - last - 27 - segments);
    // The page points into bytes, so the checksum is written in place. Without it libogg would
    // drop the page as corrupt and the false length would go untested. It has to be done before
    // the package is built from bytes.
    ogg_page_checksum_set(&page);

    CTestPackage package({{kPath, bytes}});
    // The decoder itself announces 1000 frames and then delivers more.
    Audio::COggDecoder decoder;
    ASSERT_TRUE(decoder.Open(package.Pack(), kPath));
    EXPECT_EQ(decoder.TotalFrames(), 1000);
    uint8_t scratch[4096];
    long delivered = 0;
    // Only a result of 0 ends the loop. Negative results add nothing to the sum and reading goes
    // on.
    for (long got = 0; (got = decoder.Read(scratch, sizeof(scratch))) != 0;) {
        delivered += std::max(got, 0L);
    }
    EXPECT_GT(delivered, 1000 * 2);

    Audio::CAudioBuffer buffer(kPath, 3, false, &package.Pack());
    // The announced length wins over what the decoder delivers: 1000 mono frames of 2 bytes.
    EXPECT_EQ(buffer.m_dataBytes, 1000u * 2);
}

TEST(AudioBuffer, StreamedBufferHoldsOnlyTheFormat)
{
    CTestPackage package({{kPath, EncodeTone(5000, 2, Bake::LoopComments(1000, 4000))}});
    Audio::CAudioBuffer buffer(kPath, 4, true, &package.Pack());
    EXPECT_EQ(buffer.m_samples, nullptr);
    EXPECT_TRUE(buffer.HasAudio());
    // The length of the whole sound, 5000 stereo frames of 4 bytes, is reported although no
    // samples are held. HasAudio therefore cannot rest on m_samples for a streamed buffer.
    EXPECT_EQ(buffer.m_dataBytes, 5000u * 4);
    EXPECT_EQ(buffer.m_loopStart, 1000);
    EXPECT_EQ(buffer.m_loopEnd, 4000);
}

}  // namespace
