#pragma once
// A menu as the scene layers drive it: pages shown one at a time, of which the current one runs every frame and may
// name another page, or an exit id past the last page that the owning layer acts on. The main menu, the loading
// screen and the pause menu are driven this way.
//
// Until the menu pages exist, the layers hold the small menus below: an empty main menu, a loading screen that
// reports the world ready once the loader has no jobs left, and a pause menu that resumes on the menu-back action.
// Main thread only.

#include <cstdint>
#include <functional>

#include "core/object.h"

namespace App {

class CSceneMenu : public IObject {
public:
    // Shows the page, entered afresh even when it is the current one, and makes the menu active.
    void Open(int32_t page)
    {
        m_page = 0;
        m_pendingPage = page;
        SwitchPage();
        m_active = 1;
    }
    // Applies a pending page change.
    void SwitchPage()
    {
        if (m_pendingPage != m_page) {
            m_page = m_pendingPage;
            OnPageEntered();
        }
    }
    // Runs the current page; true when it named another page or an exit, written to next (and kept as pending).
    bool UpdatePage(int32_t& next)
    {
        if (!RunPage(next)) {
            return false;
        }
        m_pendingPage = next;
        return true;
    }
    // The notice the notice page shows: its text key and kind.
    void SetNotice(uint64_t key, int32_t kind)
    {
        m_noticeKey = key;
        m_noticeKind = kind;
    }
    // The menu's background and its current page.
    virtual void RenderMenu() {}

    int32_t m_page = 0;
    int32_t m_pendingPage = 0;
    uint8_t m_active = 0;
    uint64_t m_noticeKey = 0;
    int32_t m_noticeKind = 0;

protected:
    virtual void OnPageEntered() {}
    virtual bool RunPage(int32_t& next) = 0;
};

// The main menu's pages and exits.
enum MainMenuPage : int32_t {
    kPageSplash = 1,
    kPageMainMenu = 3,
    kPageNotice = 17,
    kExitHost = 18,
    kExitJoin = 19,
};
inline constexpr int32_t kNoticeJoinFailed = 7;  // a failed join or a lost game
inline constexpr int32_t kNoticeHostFailed = 4;

// The loading screen's exits and the pause menu's pages and exits.
inline constexpr int32_t kLoadingProgressPage = 1;
inline constexpr int32_t kLoadingDone = 4;
inline constexpr int32_t kLoadingAborted = 5;
inline constexpr int32_t kPausePage = 1;
inline constexpr int32_t kPauseSignalLost = 9;
inline constexpr int32_t kPauseResume = 10;
inline constexpr int32_t kPauseLeave = 11;

// A main menu of empty pages that never exits.
class CBlankMenu final : public CSceneMenu {
protected:
    bool RunPage(int32_t& /*next*/) override { return false; }
};

// The loading screen: reports kLoadingDone once the ready test says so.
class CLoadingMenu final : public CSceneMenu {
public:
    std::function<bool()> m_isReady;

protected:
    bool RunPage(int32_t& next) override;
};

// The pause menu: the menu-back action resumes.
class CResumeMenu final : public CSceneMenu {
protected:
    bool RunPage(int32_t& next) override;
};

}  // namespace App
