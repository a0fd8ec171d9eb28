/*
 * Decodes a streamed Ogg Vorbis sound on a worker thread and queues it on the source's current
 * voice. StartThread leads through ThreadMain and Run to RunOgg, which repeats fill, wait for
 * room, submit. The voice's buffer-end callback merely sets an event; the woken loop reads the
 * queue length again for itself. The source, its buffer and its voices must be in place before the
 * worker starts, because the worker reads them without a lock.
 */
#include "audio/audio_stream.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "audio/audio_buffer.h"
#include "audio/audio_source.h"
#include "audio/ogg_decoder.h"
#include "core/debug_log.h"

namespace Audio {

void CAutoResetEvent::Set()
{
    {
        std::scoped_lock lock(m_mutex);
        // Several sets before one wait merge into a single wake-up, so a waiter must check its own
        // condition again instead of counting signals.
        m_set = true;
    }
    m_condition.notify_one();
}

bool CAutoResetEvent::Wait(uint32_t milliseconds)
{
    std::unique_lock lock(m_mutex);
    // The predicate lets a Set that came before the wait count at once, and sends a spurious
    // wake-up back to sleep for the rest of the timeout.
    const bool set = m_condition.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_set; });
    m_set = false;
    return set;
}

void AudioStreamingSourceContext::OnBufferEnd()
{
    m_stream.m_event.Set();
}

CAudioStream::CAudioStream() = default;

CAudioStream::~CAudioStream()
{
    StopThread();
}

void CAudioStream::StartThread()
{
    StartWorkerThread(m_thread, [this](std::promise<void> finished) {
        ThreadMain();
        // Fulfilled after ThreadMain has returned, so by then the source has been released.
        finished.set_value();
    });
}

void CAudioStream::StopThread()
{
    m_thread.Stop();
}

void CAudioStream::ThreadMain()
{
    Run();
    // A Run override may already have released the source and cleared the pointer; the check
    // avoids a second release.
    if (m_source != nullptr) {
        m_source->Release();
        m_source = nullptr;
    }
}

void CAudioStream::Run()
{
    if (m_source != nullptr && m_source->m_buffer != nullptr && m_source->m_buffer->m_codec == CodecOggVorbis) {
        RunOgg(*m_source);
    }
}

namespace {

// Fills one buffer from the decoder; endOfFile tells whether the last read reached the end of the stream.
uint32_t FillBuffer(COggDecoder& decoder, uint8_t* pBuffer, uint64_t& position, bool& endOfFile)
{
    uint32_t fill = 0;
    endOfFile = false;
    while (fill < CAudioStream::kBufferBytes) {
        // The last request shrinks to the space left: with 65,000 bytes filled it asks for 536, so
        // the decoder cannot write past the buffer.
        const auto request = static_cast<int>(std::min<uint32_t>(4096, CAudioStream::kBufferBytes - fill));
        const long got = decoder.Read(pBuffer + fill, request);
        if (got == 0) {
            endOfFile = true;
            break;
        }
        // A negative result adds nothing and the loop reads again. After 32 failures in a row Read
        // returns 0, which looks like the end of the file here, so the caller has to ask Failed()
        // before it trusts endOfFile.
        if (got > 0) {
            fill += static_cast<uint32_t>(got);
            position += static_cast<uint64_t>(got);
        }
    }
    return fill;
}

}  // namespace

void CAudioStream::RunOgg(CAudioSource& source)
{
    const CAudioBuffer* pBuffer = source.m_buffer;
    IAudioVoice* pVoice = source.CurrentVoice();
    // Without a voice nobody would hear the decoded audio.
    if (pBuffer == nullptr || pVoice == nullptr || !pBuffer->HasAudio()) {
        return;
    }
    const CAudioBuffer& buffer = *pBuffer;
    const uint64_t blockAlign = buffer.m_blockAlign;
    // Loop points are in frames and positions in bytes: frame 44,100 at a block align of 4 is byte
    // 176,400. The product is made in 64 bits and capped at the data size.
    const uint64_t start =
        std::min<uint64_t>(static_cast<uint64_t>(buffer.m_loopStart) * blockAlign, buffer.m_dataBytes);
    uint64_t end = buffer.m_dataBytes;
    if (source.m_looping != 0) {
        const uint64_t loopEnd = std::min<uint64_t>(static_cast<uint64_t>(buffer.m_loopEnd) * blockAlign,
                                                    buffer.m_dataBytes);
        // A loop end at or before the start is ignored, and the data's end serves instead.
        if (loopEnd > start) {
            end = loopEnd;
        }
    }

    COggDecoder decoder;
    if (!decoder.Open(*buffer.m_pack, buffer.m_path)) {
        return;
    }
    const std::string name(buffer.m_path);
    uint64_t position = 0;
    uint32_t k = 0;
    int emptyFills = 0;
    bool stopped = false;
    bool lastSubmitted = false;
    while (!lastSubmitted && position < end) {
        if (!m_thread.IsRunning()) {
            stopped = true;
            break;
        }
        bool endOfFile = false;
        const uint32_t fill = FillBuffer(decoder, m_buffers[k].data(), position, endOfFile);
        if (decoder.Failed()) {
            DebugLog(kLogWarning, kLogChannelGeneral, "Audio: the stream of %s keeps failing and ends", name.c_str());
            stopped = true;
            break;
        }
        // After a submit at most three of these buffers are queued, so the next one in turn has
        // been played and may be overwritten by the next fill.
        while (pVoice->BuffersQueued() > kMaxQueued) {
            // The timeout bounds how long a cleared running flag goes unnoticed when no buffer
            // ends.
            m_event.Wait(kWaitMilliseconds);
            if (!m_thread.IsRunning()) {
                stopped = true;
                break;
            }
        }
        if (stopped) {
            break;
        }

        AudioSubmission submission;
        submission.m_bytes = fill;
        submission.m_data = m_buffers[k].data();
        if (endOfFile || position >= end) {
            if (source.m_looping != 0) {
                if (!decoder.SeekFrame(buffer.m_loopStart)) {
                    DebugLog(kLogWarning, kLogChannelGeneral, "Audio: the stream of %s cannot loop", name.c_str());
                    stopped = true;
                    break;
                }
                // Moves the byte count back along with the decoder, so the next pass is measured
                // from the loop start and not from the file's start.
                position = start;
            } else {
                submission.m_flags = kSubmitEndOfStream;
                lastSubmitted = true;
            }
        }
        // A pass that decodes nothing twice in a row would spin without ever queueing audio.
        if (fill == 0) {
            if (++emptyFills >= 2) {
                DebugLog(kLogWarning, kLogChannelGeneral, "Audio: the stream of %s yields no audio", name.c_str());
                stopped = true;
                break;
            }
            continue;
        }
        emptyFills = 0;
        pVoice->Submit(submission);
        k = (k + 1) % kBufferCount;
    }

    if (!stopped) {
        // The queued audio lies in this object's buffers and the source is released after the
        // return, so a sound that ended normally is first played out. A stopped one skips the
        // wait.
        while (pVoice->BuffersQueued() > 0 && m_thread.IsRunning()) {
            m_event.Wait(kWaitMilliseconds);
        }
    }
    decoder.Close();
}

}  // namespace Audio
