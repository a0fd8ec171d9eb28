#pragma once
// Plays a streamed sound: one worker thread decodes it while it plays, filling four 64 KiB PCM buffers in turn and
// queueing them on the single voice of its source. The thread sleeps while three buffers are queued and wakes when
// the voice has played one. A looping stream plays the file from its start once, then its loop region over and
// over; a stream whose file keeps failing to decode gives up and ends.
//
// Threads: the owner's thread starts and stops the worker (running flag and future); the worker alone fills the
// buffers and submits them; the audio thread only signals the wake-up event. When the worker ends it releases its
// source, so the owner must not drive the source after a stream that stopped by itself.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "audio/audio_device.h"
#include "core/object.h"
#include "core/worker_thread.h"

namespace Audio {

class CAudioSource;

// A wake-up that resets itself when a waiter takes it.
class CAutoResetEvent {
public:
    void Set();
    // true when set within the timeout.
    bool Wait(uint32_t milliseconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_set = false;
};

class CAudioStream;

// The voice callback of a streamed source: a played buffer wakes the stream.
class AudioStreamingSourceContext : public IAudioVoiceCallback {
public:
    explicit AudioStreamingSourceContext(CAudioStream& stream) : m_stream(stream) {}
    void OnBufferEnd() override;

private:
    CAudioStream& m_stream;
};

class CAudioStream : public IObject {
public:
    static constexpr uint32_t kBufferBytes = 65536;
    static constexpr uint32_t kBufferCount = 4;
    static constexpr uint32_t kMaxQueued = 2;  // wait while more than this many buffers are queued
    static constexpr uint32_t kWaitMilliseconds = 50;

    CAudioStream();
    ~CAudioStream() override;
    CAudioStream(const CAudioStream&) = delete;
    CAudioStream& operator=(const CAudioStream&) = delete;

    // Decodes and queues until the sound ends or the running flag is cleared.
    virtual void Run();
    // The worker's body: Run, then release the source and forget it.
    void ThreadMain();
    // Starts the worker unless it runs. The owner has set m_source and made the source with this stream.
    void StartThread();
    // Clears the running flag and waits for the worker; a second stop does nothing.
    void StopThread();

    CWorkerThread m_thread;
    CAudioSource* m_source = nullptr;
    std::array<std::array<uint8_t, kBufferBytes>, kBufferCount> m_buffers;
    AudioStreamingSourceContext m_context{*this};
    CAutoResetEvent m_event;

private:
    void RunOgg(CAudioSource& source);
};

}  // namespace Audio
