#include "menus/menu_sounds.h"

#include "ui/ui_sound.h"

namespace App {

Audio::CAudioSource* SelectSource()
{
    return nullptr;
}

Audio::CAudioSource* BackSource()
{
    return nullptr;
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
