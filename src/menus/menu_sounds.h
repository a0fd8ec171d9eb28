#pragma once
// The audio engine's two interface sources as the menus play them: the select sound on a forward action (a button
// that leads to another page, Yes, OK), the back sound on back, No and resume. Main thread.

namespace Audio {
class CAudioSource;
}

namespace App {

Audio::CAudioSource* SelectSource();
Audio::CAudioSource* BackSource();
void PlaySelectSound();
void PlayBackSound();

}  // namespace App
