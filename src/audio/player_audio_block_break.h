#pragma once
// A pawn's block-breaking loop: a game object that the mining laser moves to the block being broken, with one
// looping source on it for "effect_block_breaking". It belongs to the pawn's audio component and is driven by the
// pawn's thread (the main thread).

#include "core/game_object.h"
#include "core/math_types.h"

namespace Audio {

class CAudioSource;

class CPlayerAudioBlockBreak : public CGameObject {
public:
    static constexpr float kFadeOutRate = 5.0f;  // the loop fades out in 0.2 s, then halts

    ~CPlayerAudioBlockBreak() override { Release(); }

    // Creates and sets up the source on the aligned heap, on its registered buffer, with its voices made.
    void Init() override;
    // Fades the loop out unless a fade-out already runs.
    void Reset() override;
    // Source volume = the effects volume (0 while muted), then the source's update.
    void Update() override;
    // Releases and frees the source.
    void Release() override;

    // Whether the loop's voice holds audio (false without a voice).
    bool IsSounding() const;
    // Moves the object to the position and plays the loop there.
    void PlayAt(const Math::Vector4& position);

    CAudioSource* m_source = nullptr;
};

}  // namespace Audio
