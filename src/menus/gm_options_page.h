#pragma once
// What the five option pages share, in the main menu and the pause menu alike: a title, one scrolling list of rows
// and Back, Defaults and Apply along the bottom. Rows change only the pending values of the page's section of the
// settings; Apply commits the section, saves the file and runs the page's apply step; Defaults asks, then restores
// the section's defaults; leaving with pending changes asks whether to keep them, and No puts the committed values
// back. Each page says which section it edits and what its rows and apply step are. Main thread.

#include <cstdint>

#include "menus/main_menu_layer.h"
#include "menus/menu.h"
#include "menus/pause_menu_layer.h"
#include "ui/button.h"
#include "ui/container.h"
#include "ui/label.h"

namespace App {

class CGameSettings;

// The option pages and the Confirm page in each menu.
template <typename L>
struct OptionPageIds;

template <>
struct OptionPageIds<MainMenuLayer> {
    static constexpr int32_t kGeneral = kMainGeneralOptions;
    static constexpr int32_t kVideo = kMainVideoOptions;
    static constexpr int32_t kAudio = kMainAudioOptions;
    static constexpr int32_t kGameplay = kMainGameplayOptions;
    static constexpr int32_t kControls = kMainControls;
    static constexpr int32_t kConfirm = kMainConfirm;
};

template <>
struct OptionPageIds<PauseMenuLayer> {
    static constexpr int32_t kGeneral = kPauseGeneralOptions;
    static constexpr int32_t kVideo = kPauseVideoOptions;
    static constexpr int32_t kAudio = kPauseAudioOptions;
    static constexpr int32_t kGameplay = kPauseGameplayOptions;
    static constexpr int32_t kControls = kPauseControls;
    static constexpr int32_t kConfirm = kPauseConfirm;
};

template <typename L>
class CGMOptionsPage : public CMenuLayer<L> {
public:
    static constexpr uint64_t kBackKey = 0x4e71c3e6fa3040f6ull;
    static constexpr uint64_t kDefaultsKey = 0x0b9f49af3f4ce887ull;
    static constexpr uint64_t kApplyKey = 0x40492e47bfdea5cfull;
    static constexpr uint64_t kUnsavedQuestionKey = 0xbbbf6737a257abf3ull;
    static constexpr uint64_t kDefaultsQuestionKey = 0x95b8eda921174f8bull;

    // The list's layout: the gap between rows and the content inset (and extra) at the top and bottom.
    struct ListLayout {
        float gap;
        float insetY;
    };

    CGMOptionsPage(IObject* pMenu, L ownId, CMenuLayer<L>* pParent, uint64_t titleKey, ListLayout layout);
    ~CGMOptionsPage() override = default;

    // The list, the page's rows (InitRows), the title and the buttons.
    void Init() override;
    // The interface sounds handed to the list and its rows.
    void Load() override;
    void Release() override { m_list.Release(); }
    void OnResize(CPanel* pPanel) override;
    // The list starts over, the rows show the pending values (LoadRows), the buttons are idle.
    void OnEnter(int32_t previous) override;
    bool Update(int32_t* pNext, ConfirmInfo* pRequest) override;
    void Render() override;

    // The section holds pending changes.
    virtual bool IsDirty() const = 0;
    // Pending over committed, the file saved, then the page's apply step.
    virtual void Commit() = 0;
    // Committed back over pending; nothing saved.
    virtual void Revert() = 0;
    // The defaults into both copies and saved; what they change is applied as well.
    virtual void RestoreDefaults() = 0;

    // Toward a page: through the unsaved-changes question when dirty (Yes commits, No reverts), else straight.
    bool LeaveTo(int32_t target, bool dirty, int32_t* pNext, ConfirmInfo* pRequest);

    UI::CUILabel m_title;
    UI::CUIButton m_back;
    UI::CUIButton m_defaults;
    UI::CUIButton m_apply;
    UI::CUIContainer m_list;
    CGameSettings* m_settings;

protected:
    // Sets up the rows and appends them to the list with AddFormRows.
    virtual void InitRows() = 0;
    // Every row from the pending values, without their callbacks (unless the page says so).
    virtual void LoadRows() = 0;
    // After the list's update: the page's own row rules.
    virtual void UpdateRows() {}
    // A page the page asked for this frame (the general page's links), or 0.
    virtual int32_t RequestedPage() { return 0; }

private:
    uint64_t m_titleKey;
    ListLayout m_layout;
};

}  // namespace App
