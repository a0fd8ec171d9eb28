#pragma once
// The night ambience's sound: the streamed "ambience_night_forest_insects" on one looping, non-positional source,
// fed by its own stream from the environment's load to its release. The environment sets its volume and starts and
// stops it; between games the voice stands still with its next buffers queued.
//
// Threads: the environment drives it on the main thread; the stream's worker decodes and, should it end by itself
// (a file that keeps failing), releases the source. The lock keeps that release from meeting the main thread's
// calls, which from then on do nothing.

#include <mutex>

#include "audio/audio_source.h"
#include "audio/audio_stream.h"
#include "world/environment.h"

namespace Audio {

class CNightAmbience final : public Multiverse::IEnvAmbience {
public:
    static constexpr float kInitialVolume = 0.05f;

    CNightAmbience() = default;
    ~CNightAmbience() override { Release(); }
    CNightAmbience(const CNightAmbience&) = delete;
    CNightAmbience& operator=(const CNightAmbience&) = delete;

    // The source: playing, looping, not positional, volume 0.05, spatial blend 1, pan
    // blend 0.125, no Doppler, inner radius 0.35, distance scaler 24, inverse-distance curve, one voice, on the
    // streamed buffer and this stream; then the stream's worker starts.
    void Load() override;
    void SetVolume(float volume) override;
    void Update() override;
    void Start() override;
    void StopTails() override;
    // Stops the stream and waits for its worker, which releases the source.
    void Release() override;

    // Whether the source is set up and its stream has not ended.
    bool IsLive();

    CAudioSource m_source{nullptr};

private:
    class CAmbienceStream final : public CAudioStream {
    public:
        explicit CAmbienceStream(CNightAmbience& owner) : m_owner(owner) {}
        // The stream's run, then the source's release under the owner's lock.
        void Run() override;

    private:
        CNightAmbience& m_owner;
    };

    std::mutex m_lock;
    bool m_live = false;
    CAmbienceStream m_stream{*this};
};

// The one night ambience of the process.
CNightAmbience& NightAmbience();

}  // namespace Audio
