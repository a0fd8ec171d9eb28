#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/audio_source.h"
#include "audio/audio_stream.h"
#include "audio/baked_sounds.h"
#include "audio/platform_factory.h"
#include "audio/recording_audio_device.h"
#include "bake/sound_baker.h"
#include "core/aligned_heap.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr const char* kLoop = "../Resources/Audio/Test/loop.ogg";    // 100,000 frames, loop 20,000 to 30,000
constexpr const char* kPlain = "../Resources/Audio/Test/plain.ogg";  // 50,000 frames, no comment

class AudioStreamTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (m_stream != nullptr) {
            m_stream->StopThread();
        }
        DeleteAligned(m_source);
    }

    // Sets a source up on a streamed buffer as the environment does, and starts the stream's thread.
    TestAudio::CRecordingVoice& Start(const char* path, uint8_t looping)
    {
        m_streamed = std::make_unique<Audio::CAudioBuffer>(path, 10, true, &m_package.Pack());
        m_stream = std::make_unique<Audio::CAudioStream>();
        m_source = CPlatformFactory::Get().CreateAudioSource(&m_owner, false);
        m_source->m_looping = looping;
        m_source->m_buffer = m_streamed.get();
        m_source->m_stream = m_stream.get();
        m_source->Init();
        m_stream->m_source = m_source;
        m_stream->StartThread();
        m_source->Start();
        return *m_audio.m_device->m_voices.at(0);
    }

    // The decoded sound, byte range [from, to).
    Bytes Decoded(const char* path, size_t from, size_t to)
    {
        Audio::CAudioBuffer whole(path, 11, false, &m_package.Pack());
        return Bytes(whole.m_samples + from, whole.m_samples + to);
    }

    // Plays buffers one by one until count were submitted; the stream keeps at most three queued.
    static std::vector<Bytes> Collect(TestAudio::CRecordingVoice& voice, size_t count)
    {
        for (size_t submitted = 3; submitted < count; ++submitted) {
            EXPECT_TRUE(voice.WaitForSubmissions(submitted));
            EXPECT_EQ(voice.BuffersQueued(), 3u);
            voice.FinishBuffer();
        }
        EXPECT_TRUE(voice.WaitForSubmissions(count));
        return voice.SubmittedBytes();
    }

    TestAudio::CRecordingAudio m_audio;
    TestAudio::CTestPackage m_package{{{kLoop, TestAudio::EncodeTone(100000, 1, Bake::LoopComments(20000, 30000))},
                                       {kPlain, TestAudio::EncodeTone(50000, 1)}}};
    CGameObject m_owner;
    std::unique_ptr<Audio::CAudioBuffer> m_streamed;
    std::unique_ptr<Audio::CAudioStream> m_stream;
    Audio::CAudioSource* m_source = nullptr;
};

TEST_F(AudioStreamTest, LoopingStreamPlaysFromTheStartThenItsLoopRegionRoundedUpToWholeBuffers)
{
    const std::vector<Bytes> buffers = Collect(Start(kLoop, 1), 5);
    // The loop ends at byte 60,000, inside the first 64 KiB: that buffer plays whole, then every pass starts at the
    // loop start (byte 40,000) and fills a whole buffer before the end is looked at again.
    EXPECT_EQ(buffers.at(0), Decoded(kLoop, 0, 65536));
    const Bytes pass = Decoded(kLoop, 40000, 40000 + 65536);
    for (size_t i = 1; i < buffers.size(); ++i) {
        EXPECT_EQ(buffers[i], pass) << i;
    }
}

TEST_F(AudioStreamTest, LoopingStreamWithoutLoopCommentLoopsOverTheWholeFile)
{
    const std::vector<Bytes> buffers = Collect(Start(kPlain, 1), 5);
    const Bytes head = Decoded(kPlain, 0, 65536);
    const Bytes tail = Decoded(kPlain, 65536, 100000);
    EXPECT_EQ(buffers.at(0), head);
    EXPECT_EQ(buffers.at(1), tail);
    EXPECT_EQ(buffers.at(2), head);
    EXPECT_EQ(buffers.at(3), tail);
    for (const Audio::AudioSubmission& submission : m_audio.m_device->m_voices.at(0)->Submissions()) {
        EXPECT_EQ(submission.m_flags, 0u);
    }
}

TEST_F(AudioStreamTest, StreamThatPlaysOnceEndsItsLastBufferAndWaitsForTheVoiceToDrainIt)
{
    TestAudio::CRecordingVoice& voice = Start(kPlain, 0);
    ASSERT_TRUE(voice.WaitForSubmissions(2));
    const std::vector<Audio::AudioSubmission> submissions = voice.Submissions();
    EXPECT_EQ(submissions.at(0).m_flags, 0u);
    EXPECT_EQ(submissions.at(1).m_flags, Audio::kSubmitEndOfStream);
    EXPECT_EQ(submissions.at(1).m_bytes, 100000u - 65536u);
    // Two buffers still queued: the thread waits for them.
    EXPECT_EQ(m_stream->m_thread.m_finished.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    voice.FinishBuffer();
    voice.FinishBuffer();
    ASSERT_EQ(m_stream->m_thread.m_finished.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The thread released the source as it left: its voice is gone.
    EXPECT_EQ(m_stream->m_source, nullptr);
    EXPECT_EQ(m_audio.m_device->m_voices.at(0), nullptr);
}

TEST_F(AudioStreamTest, StoppingEndsAStreamThatWaitsOnAFullQueue)
{
    TestAudio::CRecordingVoice& voice = Start(kLoop, 1);
    ASSERT_TRUE(voice.WaitForSubmissions(3));
    m_stream->StopThread();
    EXPECT_EQ(m_stream->m_source, nullptr);
    m_stream->StopThread();  // a second stop does nothing
}

}  // namespace
