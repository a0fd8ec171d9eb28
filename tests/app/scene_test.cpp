/*
 * Drives a CSceneVosk with a recording menu layer and a recording game layer and compares the
 * calls they receive with expected lists. Both layers append to one log owned by the fixture, so
 * the order of calls across the two layers is checked too. A test scripts what a layer's Update
 * answers, runs frames, and clears the log where just the later calls matter. The code of an
 * answer picks the layer to switch to, and the answer itself arrives as the argument of that
 * layer's OnEnter, unless starting the game fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scene_vosk.h"
#include "core/frame_context.h"

namespace {

using App::CSceneVosk;

// A layer that records what the scene asks of it and answers its Update from a script: one {answer, code} pair per
// frame, staying once the script ends.
template <typename Base>
class CRecordingLayer : public Base {
public:
    // The log is borrowed, so the vector must outlive the layer; passing the same one to two
    // layers interleaves their lines in call order.
    CRecordingLayer(std::string name, std::vector<std::string>* pLog) : m_name(std::move(name)), m_log(pLog) {}

    void OnEnter(int32_t argument) override { Log("enter " + std::to_string(argument)); }
    int32_t Update(int32_t* pCode) override
    {
        Log("update");
        if (m_script.empty()) {
            return App::kStayInLayer;
        }
        const auto [answer, code] = m_script.front();
        m_script.erase(m_script.begin());
        // The code is written only with an answer that leaves the layer, so the code of a scripted
        // kStayInLayer pair is ignored.
        if (answer != App::kStayInLayer) {
            *pCode = code;
        }
        return answer;
    }
    void OnLeave() override { Log("leave"); }
    void Render() override { Log("render"); }
    void RenderOverlay() override { Log("overlay"); }
    void Release() override { Log("release"); }

    std::vector<std::pair<int32_t, int32_t>> m_script;

protected:
    void Log(const std::string& what) { m_log->push_back(m_name + " " + what); }

    std::string m_name;
    std::vector<std::string>* m_log;
};

class CRecordingGame final : public CRecordingLayer<App::CGameSceneLayer> {
public:
    using CRecordingLayer::CRecordingLayer;
    bool StartHost() override { return Start("host", App::CGameSceneLayer::kModeHost); }
    bool StartClient() override { return Start("join", App::CGameSceneLayer::kModeClient); }

    bool m_startWorks = true;

private:
    // The attempt is logged whether or not it works. A failed one returns false with m_mode at
    // kModeNone, so no mode from an earlier start remains.
    bool Start(const std::string& what, int32_t mode)
    {
        Log("start " + what);
        m_mode = m_startWorks ? mode : kModeNone;
        return m_startWorks;
    }
};

class SceneTest : public ::testing::Test {
protected:
    // The scene's phases of one frame that concern its layers.
    void Frame()
    {
        m_scene.BeginFrame();
        m_scene.Update();
        m_scene.Render();
    }

    std::vector<std::string> m_log;
    CRecordingLayer<App::CVoskSceneLayer> m_menu{"menu", &m_log};
    CRecordingGame m_game{"game", &m_log};
    // Members are destroyed in reverse order, so the log and both layers outlive the scene that
    // holds pointers to them.
    CSceneVosk m_scene{&m_menu, &m_game};
};

TEST_F(SceneTest, TheFirstLayerIsTheMenuEnteredWithZeroAndALayerThatStaysIsNeverLeft)
{
    EXPECT_EQ(App::CFrameContext::Get().m_scene, &m_scene);
    m_scene.SwitchLayer(m_scene.m_nextCode);
    Frame();
    Frame();
    const std::vector<std::string> expected = {"menu enter 0",   "menu update", "menu render", "menu overlay",
                                               "menu update",    "menu render", "menu overlay"};
    EXPECT_EQ(m_log, expected);
}

TEST_F(SceneTest, ASwitchAskedForInOneFrameHappensAtTheNextFramesBeginning)
{
    struct Case {
        const char* what;
        int32_t code;
        bool startWorks;
        std::vector<std::string> switchFrame;  // what the frame after the request logs
    };
    const Case cases[] = {
        {"host", App::kSceneHost, true, {"menu leave", "game start host", "game enter 2", "game update"}},
        {"join", App::kSceneJoin, true, {"menu leave", "game start join", "game enter 2", "game update"}},
        // The game layer is never entered: the menu layer, though just left, is entered with the failure.
        {"host fails", App::kSceneHost, false, {"menu leave", "game start host", "menu enter 5", "menu update"}},
        {"join fails", App::kSceneJoin, false, {"menu leave", "game start join", "menu enter 3", "menu update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        m_game.m_startWorks = c.startWorks;
        // The case before may have ended in the game layer, so the scene is put back by hand. A
        // direct SwitchLayer enters the menu without leaving the old layer: the log expected below
        // has no "game leave".
        m_scene.m_nextCode = App::kSceneMenu;
        m_scene.m_argument = 0;
        m_scene.SwitchLayer(App::kSceneMenu);
        // The single pair is used up by the first Update, so a menu that is entered again after a
        // failed start stays. The answer 2 becomes the 2 of "game enter 2"; a failed start
        // replaces it with 5 for hosting and 3 for joining.
        m_menu.m_script = {{2, c.code}};
        m_scene.BeginFrame();
        m_scene.Update();
        EXPECT_EQ(m_log, (std::vector<std::string>{"menu enter 0", "menu update"}));
        m_log.clear();
        m_scene.BeginFrame();
        m_scene.Update();
        EXPECT_EQ(m_log, c.switchFrame);
    }
}

TEST_F(SceneTest, TheGameLayersAnswerBecomesTheMenusArgument)
{
    m_scene.SwitchLayer(App::kSceneHost);
    m_game.m_script = {{App::kMenuGameLost, App::kSceneMenu}};
    Frame();
    m_log.clear();
    Frame();
    EXPECT_EQ(m_log, (std::vector<std::string>{"game leave", "menu enter 4", "menu update", "menu render",
                                               "menu overlay"}));
}

TEST_F(SceneTest, ShutdownLeavesTheGameStillRunningBeforeReleasingBothLayers)
{
    m_scene.SwitchLayer(App::kSceneHost);
    Frame();
    m_log.clear();
    m_scene.Shutdown();
    EXPECT_EQ(m_log, (std::vector<std::string>{"game leave", "game release", "menu release"}));

    // A game that asked to end in its last frame is left once, not again by the menus.
    m_scene.SwitchLayer(App::kSceneHost);
    m_game.m_script = {{App::kMenuBackFromGame, App::kSceneMenu}};
    // Without a following BeginFrame the requested switch is still pending when Shutdown runs, so
    // the game is the layer that has to be left.
    m_scene.Update();
    m_log.clear();
    m_scene.Shutdown();
    EXPECT_EQ(m_log, (std::vector<std::string>{"game leave", "game release", "menu release"}));
}

}  // namespace
