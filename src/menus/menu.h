#pragma once
// The menu framework. A menu owns a fixed set of pages by value, shows exactly one at a time and switches between
// them by a small id: 0 is no page, 1 to N name its pages and ids past N are exit codes that its owner acts on. A
// page never switches itself: it writes the id it wants into the menu's target, and the switch takes place at the
// start of the menu's next frame, so a page never sees its successor's OnEnter inside its own Update. Each menu also
// carries one question record through which any of its pages asks its Confirm or Notice page.
//
// Menus and pages are updated and drawn on the main thread inside the frame loop; they take no locks.

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/hash_name.h"
#include "core/object.h"
#include "ui/screen_quad.h"

namespace App {

// The material of the menus' full-screen quads.
inline constexpr uint64_t kScreenQuadMaterial = HashName(std::string_view("screen_quad_colored"));

// A menu's question to its Confirm page, or its report to its Notice page. A requester overwrites only the fields
// it relies on; every other field keeps the value of the previous request.
struct ConfirmInfo {
    using Callback = std::function<void()>;

    // Moves both callables in, destroying the ones held before.
    void SetCallbacks(Callback yes, Callback no)
    {
        m_yesCallback = std::move(yes);
        m_noCallback = std::move(no);
    }

    uint64_t m_messageKey = 0;  // localised text of the question or notice
    int32_t m_yesPage = 0;      // after Yes (Confirm) or OK (Notice)
    int32_t m_noPage = 0;       // after No or the back action (Confirm only)
    Callback m_yesCallback;     // run just before going to the yes page; may be empty
    Callback m_noCallback;      // run just before going to the no page; may be empty
};

// What an owner drives of any menu, whatever its pages: opening, closing, the switch and the frame.
class CMenuBase : public IObject {
public:
    // Target = the page (the default page for 0), current page id = 0, switch, active. Always re-enters: the page
    // last shown is left and the opened one entered with previous id 0, even when they are the same.
    virtual bool Open(int32_t id);
    virtual void Close() { m_active = 0; }
    // Once per frame while active: the switch, the current page's update, and the menu's exits. True with the
    // result set when the menu reports an exit to its owner.
    virtual bool Update(int32_t* pResult) = 0;
    // Applies a pending target: false when it is the current page already.
    virtual bool SwitchLayer() = 0;
    // The current page's update with the menu's target and request; false without a current page.
    virtual bool UpdateLayer() = 0;

    ConfirmInfo m_request;
    int32_t m_defaultPage = 0;
    int32_t m_targetPage = 0;
    int32_t m_currentPageId = 0;
    uint8_t m_active = 0;
};

// One page of a menu over the page enumeration L. Its owner is the menu; the back rule leads to its parent.
template <typename L>
class CMenuLayer : public CComponent {
public:
    using CComponent::Update;

    CMenuLayer(IObject* pMenu, L ownId, CMenuLayer* pParent) : CComponent(pMenu), m_ownId(ownId), m_parent(pParent) {}
    ~CMenuLayer() override = default;

    // The page is shown from this frame on; previous tells a fresh entry (0) from a return.
    virtual void OnEnter(int32_t /*previous*/) {}
    virtual void OnLeave(int32_t /*next*/) {}
    // Input for one frame. A page that wants another page writes its id through pNext (and fills the request to
    // ask a question); it answers true when it wrote pNext, and the menu looks for exit codes only then.
    virtual bool Update(int32_t* pNext, ConfirmInfo* pRequest) = 0;

    // The page the back rule leads to: the parent's own id, 0 without a parent.
    int32_t ParentId() const { return m_parent != nullptr ? m_parent->m_ownId : 0; }

    int32_t m_ownId;
    CMenuLayer* m_parent;
};

// A menu over the page enumeration L: the switch protocol on pages of that enumeration, and the full-screen quad it
// draws under its current page. The engine phases reach every page, shown or not, in the order the instance lists
// them.
template <typename L>
class CMenu : public CMenuBase {
public:
    using Layer = CMenuLayer<L>;

    CMenu(std::vector<Layer*> pages, const UI::Colour& quadColour)
        : m_screenQuad(kScreenQuadMaterial, quadColour), m_pages(std::move(pages))
    {
    }

    void Init() override
    {
        m_screenQuad.Init();
        ForEachPage([](Layer& page) { page.Init(); });
    }
    // The post-initialisation step.
    void Load() override
    {
        ForEachPage([](Layer& page) { page.Load(); });
    }
    void Render() override
    {
        m_screenQuad.Render();
        if (m_currentPage != nullptr) {
            m_currentPage->Render();
        }
    }
    void OnResize(CPanel* pPanel) override
    {
        ForEachPage([pPanel](Layer& page) { page.OnResize(pPanel); });
    }
    void Release() override
    {
        ForEachPage([](Layer& page) { page.Release(); });
    }

    // The page object of an id, or none for 0, for exit ids and any id that names no page.
    virtual Layer* GetLayer(int32_t id) = 0;

    bool SwitchLayer() final
    {
        if (m_targetPage == m_currentPageId) {
            return false;
        }
        if (m_currentPage != nullptr) {
            m_currentPage->OnLeave(m_targetPage);
        }
        Layer* pNext = GetLayer(m_targetPage);
        if (pNext != nullptr) {
            pNext->OnEnter(m_currentPageId);
        }
        m_currentPageId = m_targetPage;
        m_currentPage = pNext;
        return true;
    }

    bool UpdateLayer() final
    {
        return m_currentPage != nullptr && m_currentPage->Update(&m_targetPage, &m_request);
    }

    Layer* m_currentPage = nullptr;
    UI::CUIScreenQuad m_screenQuad;

private:
    template <typename F>
    void ForEachPage(F&& action)
    {
        for (Layer* pPage : m_pages) {
            action(*pPage);
        }
    }

    std::vector<Layer*> m_pages;
};

// The back action: action 2 active in either binding scheme, on either axis.
bool IsBackActive();

}  // namespace App
