#pragma once
// The splash page: the studio logo spins up in quarter turns, ever faster, while the splash sound plays; the dots
// after the caption follow the spin. The page leaves for the start screen when the sound has played to its end, at
// once on a click before the first quarter turn, after fading the sound out on a click while it plays, and after
// 10 s at the latest. Main thread.

#include <cstdint>

#include "menus/main_menu_layer.h"
#include "menus/menu.h"
#include "ui/sprite.h"
#include "ui/text_style.h"
#include "util/local_text.h"

namespace Audio {
class CAudioSource;
}

namespace App {

class CMMSplashScreen final : public CMenuLayer<MainMenuLayer> {
public:
    static constexpr uint64_t kCaptionKey = 0xdc4fd3c7a36107e2ull;
    static constexpr float kSoundVolume = 0.75f;
    static constexpr float kFadeOutRate = 20.0f;

    explicit CMMSplashScreen(IObject* pMenu);
    ~CMMSplashScreen() override = default;

    // The logo's renderer, the caption, and the splash sound's source in the arena, owned by the menu.
    void Init() override;
    void Load() override { m_logo.PostInit(); }
    void Release() override;
    void OnResize(CPanel*) override { m_logo.Layout(); }
    void OnEnter(int32_t previous) override;
    bool Update(int32_t* pNext, ConfirmInfo* pRequest) override;
    // The caption with its dots, then the logo.
    void Render() override;

    uint8_t m_soundStarted = 0;
    float m_elapsed = 0.0f;
    float m_duration = 10.0f;
    float m_spin = 0.0f;
    float m_dotCounter = 0.0f;
    float m_spinRate = 40.0f;
    UI::CUISprite m_logo;
    Util::CLocalText m_caption;
    UI::TextStyle m_captionStyle;
    Audio::CAudioSource* m_sound = nullptr;

private:
    // The splash sound at the interface volume of the pending audio settings, times 0.75.
    void StartSound();
    bool SoundPlaying() const;
};

}  // namespace App
