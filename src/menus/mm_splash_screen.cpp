#include "menus/mm_splash_screen.h"

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "audio/audio_droplet.h"
#include "audio/audio_source.h"
#include "audio/platform_factory.h"
#include "audio/sound_keys.h"
#include "audio/vosk_audio.h"
#include "core/hash_name.h"
#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"
#include "platform/input_controls.h"
#include "resources/resource_pack.h"
#include "ui/option.h"
#include "ui/ui_input.h"
#include "ui/ui_text.h"

namespace App {

namespace {

constexpr uint64_t kLogoMaterial = HashName(std::string_view("logo_studio_256"));
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2.0f;

}  // namespace

CMMSplashScreen::CMMSplashScreen(IObject* pMenu) : CMenuLayer(pMenu, kMainSplash, nullptr), m_caption(pMenu) {}

void CMMSplashScreen::Init()
{
    m_logo.m_instanced = 0;
    m_logo.m_textured = 1;
    m_logo.SetMaterial(kLogoMaterial);
    m_logo.m_hAlign = UI::kAlignCentre;
    m_logo.m_vAlign = UI::kAlignCentre;
    m_logo.m_width = 15.0f;
    m_logo.m_height = 15.0f;
    m_logo.m_offsetY = -30.0f;
    m_logo.Init();
    m_logo.Layout();

    m_caption.SetKey(kCaptionKey);
    m_captionStyle = UI::TextStyle{};
    m_captionStyle.hAlign = UI::kAlignCentre;
    m_captionStyle.vAlign = UI::kAlignEnd;
    m_captionStyle.size = 7.0f;
    m_captionStyle.offsetY = 40.0f;

    // The studio sound, the menu's own source in the arena; without an audio device it has no voice and the page
    // behaves as if the sound had ended.
    m_sound = CPlatformFactory::Get().CreateAudioSource(m_owner, true);
    m_sound->Configure({.m_volume = kSoundVolume, .m_panBlend = 1.0f, .m_innerRadius = 1.0f});
    m_sound->m_buffer = Resources::CResourcePack::Get().FindAudioBuffer(Audio::kSoundMenuSplashscreen);
    m_sound->Init();
}

void CMMSplashScreen::Release()
{
    if (m_sound != nullptr) {
        m_sound->Release();  // the source lives in the arena: released, never freed
        m_sound = nullptr;
    }
    m_logo.Release();
}

void CMMSplashScreen::OnEnter(int32_t /*previous*/)
{
    m_soundStarted = 0;
    m_elapsed = 0.0f;
    m_spin = 0.0f;
    m_dotCounter = 0.0f;
    // Every entry starts the spin over, the logo upright again.
    m_logo.m_rotation = 0.0f;
    m_logo.Layout();
}

void CMMSplashScreen::StartSound()
{
    if (m_sound == nullptr) {
        return;
    }
    // The volume of the interface category, 0 while muted: a muted splash still plays, silently, to its end.
    m_sound->m_volume = Audio::CVoskAudio::Get().CategoryVolume(Audio::CategoryInterface) * kSoundVolume;
    // An entry after a click that faded the last play starts at full level again.
    m_sound->m_fadingOut = 0;
    m_sound->Play();
}

bool CMMSplashScreen::SoundPlaying() const
{
    return m_sound != nullptr && m_sound->IsPlaying();
}

bool CMMSplashScreen::Update(int32_t* pNext, ConfirmInfo* /*pRequest*/)
{
    const float dt = UI::FrameDelta();
    if (m_elapsed < m_duration) {
        m_elapsed += dt;
        if (m_elapsed > m_duration) {
            m_elapsed = m_duration;
        }
    }
    const float progress = m_elapsed / m_duration;
    const float t = progress * progress;
    const float step = t * m_spinRate * dt;
    m_spin += step;
    m_dotCounter += step * 0.25f;
    const float snapped = std::floor(m_spin / kQuarterTurn) * kQuarterTurn;

    if (m_soundStarted == 0 && m_logo.m_rotation != snapped) {
        StartSound();
        m_soundStarted = 1;
    }
    m_logo.m_rotation = snapped;
    m_logo.Layout();
    if (m_soundStarted != 0 && m_sound != nullptr) {
        m_sound->Update();
    }

    const bool clicked = CInputControls::Get().IsActionActive(CInputControls::kActionPrimaryClick);
    const bool done = m_soundStarted != 0 ? !SoundPlaying() : clicked;
    // A click while the sound plays fades it out within 0.05 s; the page leaves once it has halted.
    if (clicked && m_sound != nullptr && m_sound->m_fadingOut == 0) {
        m_sound->m_fadingOut = 1;
        m_sound->m_fadeRate = kFadeOutRate;
    }

    if (m_elapsed < m_duration) {
        if (!done) {
            return false;
        }
        PlaySelectSound();
        *pNext = kMainStartScreen;
        return true;
    }
    if (done) {
        PlaySelectSound();
    }
    *pNext = kMainStartScreen;
    return true;
}

void CMMSplashScreen::Render()
{
    UI::CUIText& batch = SmallBatch();
    std::u16string caption(UI::TextOf(m_caption));
    caption.append(static_cast<size_t>(static_cast<int64_t>(std::floor(m_dotCounter)) % 4), u'.');
    batch.ApplyStyle(m_captionStyle).AddString(caption);
    m_logo.Draw(UI::kSpritePlain, false);
}

}  // namespace App
