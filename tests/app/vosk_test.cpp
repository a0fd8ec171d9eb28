#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/vosk.h"
#include "core/game_object.h"
#include "core/utf.h"
#include "game/game_info.h"
#include "network/net_fixture.h"
#include "network/vosk_server.h"
#include "platform/input_controls.h"
#include "platform/service_locator.h"
#include "player/player_pawn.h"
#include "support/fake_platform.h"
#include "util/file_system.h"

namespace {

using App::CGameState;

// The game layer with its real endpoints, hosting a world of the test's own on a free port.
class VoskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::EnsureArena();
        App::CServiceLocator::Get().m_platform = &m_platform;
        CInputControls::Get().BuildTable();
        App::CGameInfo& info = App::CGameInfo::Get();
        info.Init();
        m_world.m_name = u"Layer World";
        m_world.m_seedText = u"seed";
        m_world.m_hostUserName = u"Host";
        m_world.m_port = 0;
        m_world.m_folder = info.m_worldList.FolderFor(m_world.m_name);
        std::filesystem::remove_all(Util::WideToUtf8(m_world.m_folder));
        ASSERT_TRUE(Util::EnsureFolder(m_world.m_folder));
        info.m_worldList.m_selected = &m_world;
        m_layer.Create();
        m_layer.Init();
    }

    void TearDown() override
    {
        m_layer.Release();
        App::CGameInfo::Get().m_worldList.m_selected = nullptr;
        App::CServiceLocator::Get().m_platform = nullptr;
    }

    // One frame of the layer with the pause or menu-back action held for the frame (as a press reads).
    int32_t Frame(int32_t action = -1)
    {
        CInputControls& controls = CInputControls::Get();
        controls.ResetValues();
        if (action >= 0) {
            controls.ActionAt(0, static_cast<uint32_t>(action)).m_primary.m_value = 1.0f;
        }
        int32_t answer = m_layer.Update(&m_code);
        controls.ResetValues();
        return answer;
    }

    int32_t State() const { return App::CGameInfo::Get().m_gameState.m_state; }

    TestSupport::CFakePlatform m_platform;
    CGameObject m_camera;
    App::CVosk m_layer{&m_camera.m_transform};
    App::WorldEntry m_world;
    int32_t m_code = 0;
};

TEST_F(VoskTest, AHostedGameLoadsPlaysPausesAndSavesItsUniverseWhenLeft)
{
    ASSERT_TRUE(m_layer.StartHost());
    EXPECT_EQ(m_layer.m_mode, App::CGameSceneLayer::kModeHost);
    m_layer.OnEnter(App::kMenuBackFromGame);
    EXPECT_EQ(m_layer.m_loadingScreen->m_active, 1);
    EXPECT_EQ(m_layer.m_endpoint, m_layer.m_server);

    // The frame in which loading ends already plays.
    EXPECT_EQ(Frame(), App::kStayInLayer);
    EXPECT_EQ(m_layer.m_loadingScreen->m_active, 0);
    EXPECT_EQ(m_platform.m_cursorMode, App::kCursorCaptured);

    EXPECT_EQ(Frame(CInputControls::kActionPause), App::kStayInLayer);
    EXPECT_EQ(State(), CGameState::kPaused);
    EXPECT_EQ(m_layer.m_pauseMenu->m_active, 1);
    EXPECT_EQ(m_platform.m_cursorMode, App::kCursorFree);
    Frame();
    EXPECT_EQ(m_layer.m_pauseMenu->m_active, 1);
    Frame(CInputControls::kActionMenuBack);
    EXPECT_EQ(State(), CGameState::kPlaying);
    EXPECT_EQ(m_layer.m_pauseMenu->m_active, 0);

    // With the terminal open the pause action does nothing.
    App::CGameInfo::Get().m_gameState.m_state = CGameState::kTerminal;
    Frame(CInputControls::kActionPause);
    EXPECT_EQ(m_layer.m_pauseMenu->m_active, 0);
    EXPECT_EQ(m_layer.m_terminalOpen, 1);
    App::CGameInfo::Get().m_gameState.Reset();

    m_layer.OnLeave();
    EXPECT_EQ(m_layer.m_endpoint, nullptr);
    EXPECT_FALSE(m_layer.m_server->IsSocketOpen());
    const std::filesystem::path universe = Util::WideToUtf8(m_world.m_folder) + "/universe";
    EXPECT_EQ(std::filesystem::file_size(universe), 42u);
}

TEST_F(VoskTest, TheHostsOwnPawnEntersTheWorldAndTheCameraFollowsItsEye)
{
    ASSERT_TRUE(m_layer.StartHost());
    m_layer.OnEnter(App::kMenuBackFromGame);
    Frame();
    const Life::PawnPtr pawn = m_layer.m_life.LocalPawn();
    ASSERT_NE(pawn, nullptr);
    EXPECT_EQ(m_layer.m_life.FindPlayer(pawn->GetId()), pawn);
    EXPECT_EQ(pawn->GetName(), u"Host");
    EXPECT_TRUE(pawn->IsActive());
    EXPECT_NE(m_layer.m_universe.m_world.FindWorldClient(pawn->GetId()), nullptr);

    Frame();
    const Math::Vector4 eye = pawn->EyePosition();
    const Math::Vector4& camera = m_camera.m_transform.m_worldPosition;
    EXPECT_FLOAT_EQ(camera.x, eye.x);
    EXPECT_FLOAT_EQ(camera.y, eye.y);
    EXPECT_FLOAT_EQ(camera.z, eye.z);

    m_layer.OnLeave();
    EXPECT_EQ(m_layer.m_life.PlayerCount(), 0u);
    EXPECT_FALSE(pawn->IsRegistered());
}

TEST_F(VoskTest, AClientKeepsTheUserPasswordTheHostAcceptedInTheServerList)
{
    // The game's working folder: pawns the host introduces load their avatar's model from "../Resources".
    std::filesystem::current_path(std::string(ORRIVANE_RESOURCES_DIR) + "/../bin");
    NetTest::TestHost host;
    ASSERT_NE(host.port, 0);
    App::CGameServerList& servers = App::CGameInfo::Get().m_serverList;
    servers.Resize(1);
    App::ServerEntry& entry = servers.m_entries.front();
    entry.m_address = u"127.0.0.1";
    entry.m_port = host.port;
    entry.m_userName = u"Joiner";
    entry.m_userPasswordFlag = 1;
    entry.m_userPassword = Util::PasswordDigest::FromPassword(u"changed");
    servers.m_selected = &entry;

    ASSERT_TRUE(m_layer.StartClient());
    m_layer.OnEnter(App::kMenuBackFromGame);
    const Life::PawnPtr pawn = m_layer.m_life.LocalPawn();
    for (int i = 0; i < 20000 && !pawn->IsRegistered(); ++i) {
        ASSERT_EQ(Frame(), App::kStayInLayer);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(pawn->IsRegistered());
    Frame();
    EXPECT_EQ(entry.m_hostKnownUserPasswordFlag, 1);
    EXPECT_EQ(entry.m_hostKnownUserPassword, entry.m_userPassword);
    App::CGameServerList saved;
    ASSERT_TRUE(saved.Load());
    ASSERT_EQ(saved.m_entries.size(), 1u);
    EXPECT_EQ(saved.m_entries.front().m_hostKnownUserPasswordFlag, 1);
    EXPECT_EQ(saved.m_entries.front().m_hostKnownUserPassword, entry.m_userPassword);

    m_layer.OnLeave();
    servers.m_selected = nullptr;
    servers.Resize(0);
    servers.Save();
}

TEST_F(VoskTest, ALostConnectionEndsTheGameAndTheWorldIsStillSaved)
{
    ASSERT_TRUE(m_layer.StartHost());
    m_layer.OnEnter(App::kMenuBackFromGame);
    Frame();
    m_layer.m_server->Stop();
    EXPECT_EQ(Frame(), App::kMenuBackFromGame);  // a lost connection is kind 0: back to the main page
    EXPECT_EQ(m_code, App::kSceneMenu);
    EXPECT_EQ(m_layer.m_failure.m_kind, 0);
    m_layer.OnLeave();
    EXPECT_TRUE(std::filesystem::exists(Util::WideToUtf8(m_world.m_folder) + "/universe"));
}

TEST_F(VoskTest, WithoutASelectedWorldTheHostDoesNotStart)
{
    App::CGameInfo::Get().m_worldList.m_selected = nullptr;
    EXPECT_FALSE(m_layer.StartHost());
    EXPECT_EQ(m_layer.m_mode, App::CGameSceneLayer::kModeNone);
    EXPECT_FALSE(m_layer.m_server->IsSocketOpen());
}

}  // namespace
