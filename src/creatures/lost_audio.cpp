/*
 * Wraps the audio engine's looping sound behind the creature sound interface, so creatures can
 * drive a loop without knowing the engine, and passes deaths on to the engine's shared pool.
 */
#include "creatures/lost_audio.h"

#include "audio/looping_sound.h"
#include "audio/sound_keys.h"
#include "audio/vosk_audio.h"

namespace Actors {

namespace {

class CLostLoop final : public ILostSound {
public:
    void Play() override { m_loop.Play(); }
    void SetVolume(float volume) override { m_loop.SetVolume(volume); }
    void SetPitch(float pitch) override { m_loop.SetPitch(pitch); }
    void Update() override { m_loop.Update(); }
    bool IsFadingOut() const override { return m_loop.IsFadingOut(); }
    void FadeOut(float rate) override { m_loop.FadeOut(rate); }

    Audio::CLoopingSound m_loop;
};

}  // namespace

std::unique_ptr<ILostSound> CLostAudio::CreateLoop(CGameObject& owner)
{
    auto pLoop = std::make_unique<CLostLoop>();
    // A loop that cannot be created is discarded, so the caller gets either a working sound or
    // null.
    if (!pLoop->m_loop.Create(owner, Audio::kCreatureHum, Audio::kSoundCorruptedSource)) {
        return nullptr;
    }
    return pLoop;
}

void CLostAudio::PlayDeath(const Math::Vector4& position)
{
    Audio::CVoskAudio::Get().m_lostPool.PlayDeath(position);
}

CLostAudio& LostAudio()
{
    // Built on the first call; the language makes that initialization thread-safe.
    static CLostAudio audio;
    return audio;
}

}  // namespace Actors
