#pragma once
// The gameplay page: the field of view and three switches (crosshair, name tags over other players, server
// addresses hidden on the join page). The camera, the crosshair and the join page follow the pending values while
// the page is open; name tags change only once applied. Main thread.

#include <cstdint>

#include "menus/gm_options_page.h"
#include "ui/checkbox.h"
#include "ui/slider.h"

namespace App {

template <typename L>
class CGMGameplayOptions final : public CGMOptionsPage<L> {
public:
    static constexpr uint64_t kTitleKey = 0xdfe0881667f47b72ull;
    static constexpr uint64_t kFieldOfViewKey = 0x46b51b88248dc38dull;
    // Crosshair, name tags, addresses hidden: gameplay entries 1 to 3.
    static constexpr uint64_t kSwitchKeys[3] = {0x3d34985592640661ull, 0x3631f12eaa9a8394ull, 0x133e7475597073e2ull};

    CGMGameplayOptions(IObject* pMenu, L ownId, CMenuLayer<L>* pParent);
    ~CGMGameplayOptions() override = default;

    bool IsDirty() const override;
    void Commit() override;
    void Revert() override;
    void RestoreDefaults() override;

    UI::CUISlider m_fieldOfView;
    UI::CUICheckbox m_switches[3];

protected:
    void InitRows() override;
    void LoadRows() override;
};

using CMMGameplayOptions = CGMGameplayOptions<MainMenuLayer>;
using CPMGameplayOptions = CGMGameplayOptions<PauseMenuLayer>;

}  // namespace App
