/*
 * Looks up the two interface sources in the audio engine on each call and keeps no pointer of its
 * own between calls.
 */
#include "menus/menu_sounds.h"

#include "audio/vosk_audio.h"
#include "ui/ui_sound.h"

namespace App {

Audio::CAudioSource* SelectSource()
{
    return Audio::CVoskAudio::Get().m_menuSelect;
}

Audio::CAudioSource* BackSource()
{
    return Audio::CVoskAudio::Get().m_menuBack;
}

void PlaySelectSound()
{
    UI::PlaySound(SelectSource());
}

void PlayBackSound()
{
    UI::PlaySound(BackSource());
}

}  // namespace App
