#pragma once
// The general page: how the window is shown (resizable, a framed window of a chosen resolution, or borderless over
// a chosen monitor), vertical sync and the frame-rate cap; and the hub of the option pages, with a link to each of
// the other four. Rows that make no sense for the current choice are dark: the window style while the window is
// resizable, the monitor unless borderless, the resolutions unless framed, the cap under vertical sync. Apply
// changes the window at once. Main thread.

#include <cstdint>

#include "menus/gm_options_page.h"
#include "ui/checkbox.h"
#include "ui/select_text.h"
#include "ui/slider.h"
#include "ui/toggle_text.h"
#include "ui/toggle_text_data.h"

namespace App {

template <typename L>
class CGMGeneralOptions final : public CGMOptionsPage<L> {
public:
    enum Link : int32_t { kLinkNone = 0, kLinkVideo = 1, kLinkAudio = 2, kLinkGameplay = 3, kLinkControls = 4 };

    static constexpr uint64_t kTitleKey = 0xc12e0e570543f3b4ull;
    static constexpr uint64_t kResizableKey = 0x3e3f3af8dbb88cfeull;
    static constexpr uint64_t kWindowStyleKey = 0xa68abf28d143d915ull;
    static constexpr uint64_t kMonitorKey = 0x3ea57f5ac3db10d5ull;
    static constexpr uint64_t kResolutionListKey = 0xe793885495d4b5edull;
    static constexpr uint64_t kResolutionKey = 0x592340a63727baf3ull;
    static constexpr uint64_t kVerticalSyncKey = 0x7322cbac2b4a6c5aull;
    static constexpr uint64_t kFrameRateKey = 0x2627e0841a764032ull;
    // Video, audio, gameplay, controls.
    static constexpr uint64_t kLinkKeys[4] = {0x096af1b71e0bb02dull, 0x669c08a168fcc2d0ull, 0x31399030fd05e044ull,
                                              0x7e0e6fc2128f4bb0ull};
    static constexpr uint64_t kWindowStyleChoices[2] = {0x75c81f57f26d0ab2ull, 0x74d48bdd99fb4ff0ull};
    static constexpr uint64_t kResolutionListChoices[3] = {0x2e3eb3118cff4e7aull, 0x93bd80d295bb24d6ull,
                                                           0x212ec9c8a742f84full};
    static constexpr uint64_t k16x9Choices[6] = {0xaab36b5019091d87ull, 0x5645d3f5c1f1f705ull, 0x5645d6f5c1f1fc1eull,
                                                 0x2fa9a3158958685cull, 0xea482756aaf384bfull, 0x740075cf98c735c8ull};
    static constexpr uint64_t k16x10Choices[6] = {0x2ea6979032a0051eull, 0xaaa5db5018fd9e7bull, 0x2851ea4fcf0f72d0ull,
                                                  0xdff851d8919c6e09ull, 0xe25eef00907f0abbull, 0x1b6b88055b6cc730ull};
    static constexpr uint64_t k4x3Choices[7] = {0xbecd87b28d9609abull, 0x35ffc290366a64b4ull, 0x5f9a61f1f4c60a33ull,
                                                0x5658a77cbca585bbull, 0xff53fe34c3f02ca0ull, 0x316eb14fd459302dull,
                                                0x3134a1e7de147177ull};

    CGMGeneralOptions(IObject* pMenu, L ownId, CMenuLayer<L>* pParent);
    ~CGMGeneralOptions() override = default;

    // As every option page, with the link request cleared and Apply disabled until something changes.
    void OnEnter(int32_t previous) override;

    bool IsDirty() const override;
    void Commit() override;
    void Revert() override;
    void RestoreDefaults() override;

    void OnResizable();
    void OnWindowStyle();
    void OnResolutionList();
    void OnResolution();
    void OnVerticalSync();

    int32_t m_navigation = kLinkNone;
    UI::ToggleTextData<2> m_windowStyles;
    UI::ToggleTextData<3> m_resolutionLists;
    UI::ToggleTextData<6> m_resolutions16x9;
    UI::ToggleTextData<6> m_resolutions16x10;
    UI::ToggleTextData<7> m_resolutions4x3;
    UI::CUICheckbox m_resizable;
    UI::CUIToggleText m_windowStyle;
    UI::CUIToggleText m_monitor;
    UI::CUIToggleText m_resolutionList;
    UI::CUIToggleText m_resolution;
    UI::CUICheckbox m_verticalSync;
    UI::CUISlider m_frameRate;
    // Video, audio, gameplay, controls.
    UI::CUISelectText m_links[4];

protected:
    void InitRows() override;
    void LoadRows() override;
    // The resolution rows are lit only for a framed window.
    void UpdateRows() override;
    int32_t RequestedPage() override;
};

using CMMGeneralOptions = CGMGeneralOptions<MainMenuLayer>;
using CPMGeneralOptions = CGMGeneralOptions<PauseMenuLayer>;

}  // namespace App
