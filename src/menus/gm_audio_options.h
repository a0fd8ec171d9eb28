#pragma once
// The audio page: mute and the master and four category volumes. The audio engine plays at the pending volumes, so
// every change is heard at once; Apply only keeps it. While muted the five sliders are dark. Main thread.

#include <cstdint>

#include "menus/gm_options_page.h"
#include "ui/checkbox.h"
#include "ui/slider.h"

namespace App {

template <typename L>
class CGMAudioOptions final : public CGMOptionsPage<L> {
public:
    static constexpr uint64_t kTitleKey = 0x0810f88bf56acb5aull;
    static constexpr uint64_t kMuteKey = 0xdbf3431afd0764f6ull;
    // Master, then the four categories.
    static constexpr uint64_t kVolumeKeys[5] = {0x22f28566ac66d1b0ull, 0xbc9553e68b7eebaeull, 0x0a0b9bc1ef7e15e4ull,
                                                0x6897900311554709ull, 0x87946401d7f5ad81ull};

    CGMAudioOptions(IObject* pMenu, L ownId, CMenuLayer<L>* pParent);
    ~CGMAudioOptions() override = default;

    bool IsDirty() const override;
    void Commit() override;
    void Revert() override;
    void RestoreDefaults() override;

    // Stores the box and darkens or lights the sliders.
    void OnMute();

    UI::CUICheckbox m_mute;
    UI::CUISlider m_volumes[5];

protected:
    void InitRows() override;
    void LoadRows() override;
};

using CMMAudioOptions = CGMAudioOptions<MainMenuLayer>;
using CPMAudioOptions = CGMAudioOptions<PauseMenuLayer>;

}  // namespace App
