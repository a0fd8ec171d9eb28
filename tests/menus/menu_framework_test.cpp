/*
 * Drives the page switching of App::CMenu with a small menu of two scripted pages, a confirm page
 * and a notice page. A scripted page plays back one answer a frame and appends what happens to it
 * to a log shared by both, so a test can compare the exact order of updates, leaves and enters. A
 * page asks for another by writing its id, and the menu makes the switch at the start of its next
 * update. The confirm and notice pages share one request, which a test fills before opening them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/gm_confirm.h"
#include "menus/gm_notice.h"
#include "menus/menu.h"
#include "menu_test_env.h"

namespace {

// Ids start at 1 because 0 means no page: it is the previous id after an Open, and Open(0) takes
// the default page. kExit belongs to no page.
enum TestLayer : int32_t { kFirst = 1, kSecond = 2, kConfirm = 3, kNotice = 4, kExit = 5 };

// A page that writes what its script says, frame by frame, and records what it sees.
class CScriptedPage final : public App::CMenuLayer<TestLayer> {
public:
    struct Answer {
        int32_t next;     // 0: write nothing
        bool reported;
    };

    CScriptedPage(IObject* pMenu, TestLayer id, std::vector<std::string>* pLog)
        : CMenuLayer(pMenu, id, nullptr), m_log(pLog)
    {
    }
    void OnEnter(int32_t previous) override { m_log->push_back(Name() + " enter " + std::to_string(previous)); }
    void OnLeave(int32_t next) override { m_log->push_back(Name() + " leave " + std::to_string(next)); }
    // Uses up one answer a frame; with the script empty the page writes nothing and reports
    // nothing.
    bool Update(int32_t* pNext, App::ConfirmInfo* /*pRequest*/) override
    {
        m_log->push_back(Name() + " update");
        if (m_script.empty()) {
            return false;
        }
        // Copied, because the erase below destroys the front element.
        const Answer answer = m_script.front();
        m_script.erase(m_script.begin());
        if (answer.next != 0) {
            *pNext = answer.next;
        }
        return answer.reported;
    }
    std::string Name() const { return "p" + std::to_string(m_ownId); }

    std::vector<Answer> m_script;
    std::vector<std::string>* m_log;
};

class CTestMenu final : public App::CMenu<TestLayer> {
public:
    // The base is constructed before the pages, so it receives the addresses of objects that do
    // not exist yet and must not use them in its constructor.
    CTestMenu()
        : CMenu({&m_first, &m_second, &m_confirm, &m_notice}, {}), m_first(this, kFirst, &m_log),
          m_second(this, kSecond, &m_log)
    {
        m_defaultPage = kFirst;
    }
    bool Update(int32_t* pResult) override
    {
        // Switching before updating delays a page's own request by a frame. An exit needs both the
        // target kExit and a true answer from the update; the target alone is not reported.
        SwitchLayer();
        if (UpdateLayer() && m_targetPage == kExit) {
            *pResult = kExit;
            return true;
        }
        return false;
    }
    Layer* GetLayer(int32_t id) override
    {
        switch (id) {
        case kFirst: return &m_first;
        case kSecond: return &m_second;
        case kConfirm: return &m_confirm;
        case kNotice: return &m_notice;
        default: return nullptr;
        }
    }

    std::vector<std::string> m_log;
    CScriptedPage m_first;
    CScriptedPage m_second;
    App::CGMConfirm<TestLayer> m_confirm{this, kConfirm, &m_request};
    App::CGMNotice<TestLayer> m_notice{this, kNotice, &m_request};
};

class MenuFrameworkTest : public MenusTest::MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        m_menu.Init();
    }
    CTestMenu m_menu;
};

TEST_F(MenuFrameworkTest, OpeningAlwaysReentersAndSwitchesTakeEffectTheNextFrame)
{
    m_menu.Open(0);
    EXPECT_EQ(m_menu.m_currentPageId, kFirst);
    EXPECT_EQ(m_menu.m_active, 1);
    // Its own id: no switch. Another id without reporting: still left one frame later. Two ids: the later wins.
    m_menu.m_first.m_script = {{kFirst, true}, {kSecond, false}};
    // Frame 1 asks for page 1 itself, frame 2 for page 2, and frame 3 switches and then updates
    // page 2, which asks for page 1. The Open(kSecond) further down comes later and overrides that
    // request.
    m_menu.m_second.m_script = {{kFirst, false}};
    m_menu.m_log.clear();
    int32_t result = 0;
    EXPECT_FALSE(Step(m_menu, &result));
    EXPECT_FALSE(Step(m_menu, &result));
    EXPECT_FALSE(Step(m_menu, &result));
    EXPECT_EQ(m_menu.m_log, (std::vector<std::string>{"p1 update", "p1 update", "p1 leave 2", "p2 enter 1",
                                                      "p2 update"}));
    // Opening the page that is shown leaves it and enters it again with previous 0.
    m_menu.m_log.clear();
    m_menu.Open(kSecond);
    EXPECT_EQ(m_menu.m_log, (std::vector<std::string>{"p2 leave 2", "p2 enter 0"}));
}

TEST_F(MenuFrameworkTest, ExitsAreReportedOnlyWhenThePageSaysItWroteThem)
{
    m_menu.Open(kFirst);
    m_menu.m_first.m_script = {{kExit, false}};
    int32_t result = 0;
    EXPECT_FALSE(Step(m_menu, &result));
    // The exit names no page: the menu is left without one and updates nothing until it is opened again.
    EXPECT_FALSE(Step(m_menu, &result));
    EXPECT_EQ(m_menu.m_currentPage, nullptr);
    m_menu.Open(kFirst);
    m_menu.m_first.m_script = {{kExit, true}};
    // An exit is reported in the frame that writes it, unlike a page switch.
    EXPECT_TRUE(Step(m_menu, &result));
    EXPECT_EQ(result, kExit);
}

TEST_F(MenuFrameworkTest, ConfirmRunsOnlyTheChosenCallbackOfTheLatestQuestion)
{
    std::vector<std::string> ran;
    struct Case {
        const char* name;
        bool yes;            // Yes clicked, else the back action
        const char* runs;
        int32_t page;
    };
    const Case cases[] = {{"yes", true, "second yes", kFirst}, {"back", false, "second no", kSecond}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        App::ConfirmInfo& request = m_menu.m_request;
        request.SetCallbacks([&] { ran.push_back("first yes"); }, [&] { ran.push_back("first no"); });
        request.SetCallbacks([&] { ran.push_back("second yes"); }, [&] { ran.push_back("second no"); });
        // Different pages for the two answers, so the page reached shows which one was taken.
        request.m_yesPage = kFirst;
        request.m_noPage = kSecond;
        m_menu.Open(kConfirm);
        if (c.yes) {
            Click(m_menu, m_menu.m_confirm.m_yes);
        } else {
            Tap(m_menu, MenusTest::kKeyEscape);
        }
        EXPECT_EQ(ran, std::vector<std::string>{c.runs});
        EXPECT_EQ(m_menu.m_currentPageId, c.page);
    }
}

TEST_F(MenuFrameworkTest, TheNoticeAnswersTheBackActionAsOkAndNeverReadsTheNoPage)
{
    int yes = 0;
    int no = 0;
    App::ConfirmInfo& request = m_menu.m_request;
    request.SetCallbacks([&] { ++yes; }, [&] { ++no; });
    // Set for the notice to ignore: if it took the no page, the menu would end on kSecond instead
    // of kFirst.
    request.m_noPage = kSecond;
    // A notice request sets only its key, its yes page and its yes callback.
    request.m_messageKey = 0x2d2fd82a95b71685ull;
    request.m_yesPage = kFirst;
    m_menu.Open(kNotice);
    EXPECT_EQ(MenusTest::TextOf(request.m_messageKey), std::u16string(m_menu.m_notice.m_message.m_localText.m_text));
    Tap(m_menu, MenusTest::kKeyEscape);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(no, 0);
    EXPECT_EQ(m_menu.m_currentPageId, kFirst);
}

}  // namespace
