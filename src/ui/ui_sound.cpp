/*
 * Forwards sound requests to one replaceable function, and drops a request when the source or the
 * function is missing.
 */
#include "ui/ui_sound.h"

#include <utility>

namespace UI {

namespace {

SoundPlayer& Player()
{
    static SoundPlayer player;
    return player;
}

}  // namespace

void SetSoundPlayer(SoundPlayer player)
{
    Player() = std::move(player);
}

void PlaySound(Audio::CAudioSource* pSource)
{
    if (pSource != nullptr && Player()) {
        Player()(pSource);
    }
}

}  // namespace UI
