/*
 * Tests how CVoskMenu turns the argument of OnEnter into a page of the main menu, and how it turns
 * the menu's exits into scene codes. A scripted menu stands in for the real one and records each
 * page it switches to. The fixture wires that menu, a fake platform and a failure record into the
 * layer before each test, since OnEnter acts on all three. OnEnter already performs the first page
 * switch, so its result can be checked without running a frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/vosk_menu.h"
#include "core/game_object.h"
#include "support/fake_platform.h"

namespace {

// A main menu whose current page reports the ids of a script, one per frame, with the main menu's exits.
class CScriptedMenu final : public App::CMenuBase {
public:
    bool Update(int32_t* pResult) override
    {
        // The switch comes before the script is read, so a page id takes effect one Update after
        // it was read, while an exit id is reported in the same Update that reads it.
        SwitchLayer();
        if (!UpdateLayer()) {
            return false;
        }
        if (m_targetPage == App::kMainExitHost || m_targetPage == App::kMainExitJoin) {
            *pResult = m_targetPage == App::kMainExitHost ? App::kSceneHost : App::kSceneJoin;
            return true;
        }
        return false;
    }
    bool SwitchLayer() override
    {
        // Asking for the current page is no switch and adds nothing to m_entered.
        if (m_targetPage == m_currentPageId) {
            return false;
        }
        m_currentPageId = m_targetPage;
        m_entered.push_back(m_currentPageId);
        return true;
    }
    bool UpdateLayer() override
    {
        if (m_script.empty()) {
            return false;
        }
        m_targetPage = m_script.front();
        m_script.erase(m_script.begin());
        return true;
    }

    std::vector<int32_t> m_entered;
    std::vector<int32_t> m_script;
};

class VoskMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_layer.m_mainMenu = &m_menu;
        m_layer.m_platform = &m_platform;
        m_layer.m_gameFailure = &m_failure;
        m_failure.m_kind = 2;
        m_failure.m_noticeKey = 0x1122334455667788ull;
    }

    CGameObject m_camera;
    // The layer keeps working on the camera's transform through this pointer, so the camera is
    // declared first and destroyed after it.
    App::CVoskMenu m_layer{&m_camera.m_transform};
    CScriptedMenu m_menu;
    TestSupport::CFakePlatform m_platform;
    App::FailureRecord m_failure;
};

TEST_F(VoskMenuTest, EnteringFreesTheCursorCentresTheCameraAndOpensThePageTheArgumentNames)
{
    struct Case {
        int32_t argument;
        int32_t page;
        int32_t okPage;  // the notice's, 0 without a notice
    };
    const Case cases[] = {
        {App::kMenuFirstStart, App::kMainSplash, 0},
        {App::kMenuBackFromGame, App::kMainMainMenu, 0},
        {App::kMenuJoinFailed, App::kMainNotice, App::kMainJoinGame},
        {App::kMenuGameLost, App::kMainNotice, App::kMainJoinGame},
        {App::kMenuHostFailed, App::kMainNotice, App::kMainStartGame},
        {9, App::kMainMainMenu, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Each case starts from values OnEnter has to change: a captured cursor and a moved,
        // turned camera. The emptied request shows that a case without a notice leaves page and
        // message key at 0, rather than passing on those of the case before.
        m_menu.m_request = {};
        m_platform.m_cursorMode = App::kCursorCaptured;
        m_camera.m_transform.m_worldPosition = {3.0f, 70.0f, -2.0f, 1.0f};
        m_camera.SetWorldRotation({0.3f, 1.0f, 0.0f, 0.0f});
        m_layer.OnEnter(c.argument);
        EXPECT_EQ(m_platform.m_cursorMode, App::kCursorFree);
        EXPECT_EQ(m_camera.m_transform.m_worldPosition, Math::kVecZero);
        EXPECT_EQ(m_camera.m_transform.m_worldRotation, Math::kQuatIdentity);
        EXPECT_EQ(m_camera.m_transform.m_worldMatrix, Math::kMatIdentity);
        EXPECT_EQ(m_menu.m_entered.back(), c.page);
        EXPECT_EQ(m_menu.m_active, 1);
        EXPECT_EQ(m_menu.m_request.m_yesPage, c.okPage);
        EXPECT_EQ(m_menu.m_request.m_messageKey, c.okPage != 0 ? m_failure.m_noticeKey : 0u);
    }
}

TEST_F(VoskMenuTest, OnlyTheHostAndJoinExitsLeaveTheLayer)
{
    m_layer.OnEnter(App::kMenuBackFromGame);
    m_menu.m_script = {4, 20, App::kMainExitHost, App::kMainExitJoin};
    int32_t code = 0;
    EXPECT_EQ(m_layer.Update(&code), App::kStayInLayer);  // a page of its own
    EXPECT_EQ(m_layer.Update(&code), App::kStayInLayer);  // an id past the exits
    // Staying in the layer must leave the caller's code alone.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m_layer.Update(&code), 2);
    EXPECT_EQ(code, App::kSceneHost);
    EXPECT_EQ(m_layer.Update(&code), 2);
    EXPECT_EQ(code, App::kSceneJoin);
    // The four Updates switch to nothing new, 4, 20 and kMainExitHost in turn. The join exit was
    // read by the last of them, so it is reported but not yet entered.
    EXPECT_EQ(m_menu.m_entered, (std::vector<int32_t>{App::kMainMainMenu, 4, 20, App::kMainExitHost}));

    m_layer.OnLeave();
    EXPECT_EQ(m_menu.m_active, 0);
}

}  // namespace
