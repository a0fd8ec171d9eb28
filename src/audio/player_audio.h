#pragma once
// The pawn's sound emitter for block breaking: a component of the pawn holding the block-breaking object (whose
// position the mining laser moves to the block being broken) and its looping source. The pawn runs these operations
// in its own registration, reset, update and deregistration, on the main thread.

#include "audio/player_audio_block_break.h"
#include "core/object.h"

namespace Audio {
class CAudioSource;
}

namespace Actors {

class CPlayerAudio : public CComponent {
public:
    explicit CPlayerAudio(IObject* pOwner) : CComponent(pOwner) {}
    ~CPlayerAudio() override;

    void Init() override;
    // Starts fading the loop out (rate 5) when it exists and is not fading out already.
    void Reset() override;
    void Update() override;
    void Release() override;

    Audio::CPlayerAudioBlockBreak m_blockBreak;
    Audio::CAudioSource* m_source = nullptr;  // the loop on m_blockBreak; none before Init and after Release
};

}  // namespace Actors
