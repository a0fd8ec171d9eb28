#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/vosk.h"
#include "blocks/item_id.h"
#include "core/destroy_queue.h"
#include "world/game_loader.h"
#include "core/game_object.h"
#include "core/utf.h"
#include "game/game_info.h"
#include "gameinfo/world_access.h"
#include "network/net_fixture.h"
#include "network/player_records.h"
#include "network/vosk_server.h"
#include "network/wire_bytes.h"
#include "platform/input_controls.h"
#include "platform/service_locator.h"
#include "player/player_interface.h"
#include "player/player_pawn.h"
#include "world/game_loader.h"
#include "world/physical_world.h"
#include "world/user_records.h"
#include "support/fake_platform.h"
#include "support/notice_lines.h"
#include "util/file_system.h"

namespace {

using App::CGameState;

// The game layer with its real endpoints, hosting a world of the test's own on a free port.
class VoskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::EnsureArena();
        // The job pool the world's chunk jobs run on, made once as the program's start-up does.
        static const bool s_loader = [] {
            App::CGameLoader::Get().Init();
            return true;
        }();
        (void)s_loader;
        App::CServiceLocator::Get().m_platform = &m_platform;
        CInputControls::Get().BuildTable();
        App::CGameInfo& info = App::CGameInfo::Get();
        info.Init();
        m_world.m_name = u"Layer World";
        m_world.m_seedText = u"seed";
        m_world.m_hostUserName = u"Host";
        m_world.m_port = 0;
        m_world.m_range = 2;  // a small world: its first chunks load in a moment
        m_world.m_folder = info.m_worldList.FolderFor(m_world.m_name);
        std::filesystem::remove_all(Util::WideToUtf8(m_world.m_folder));
        ASSERT_TRUE(Util::EnsureFolder(m_world.m_folder));
        info.m_worldList.m_selected = &m_world;
        m_layer.Create();
        m_layer.Init();
    }

    void TearDown() override
    {
        // A test that stopped early still leaves its game before the layer goes, as the scene's shutdown does.
        m_layer.OnLeave();
        m_layer.Release();
        // Leaving retires the chunks' meshes into the destroy queue, which the program drains at its end.
        CDestroyQueue::Get().DrainAll();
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

    // Frames until the loading screen has seen the world's first chunk jobs done; false when it never does.
    bool PlayUntilLoaded()
    {
        return NetTest::WaitFor([&] { return Frame() == App::kStayInLayer && m_layer.m_loadingScreen->m_active == 0; },
                                std::chrono::seconds(60));
    }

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
    ASSERT_TRUE(PlayUntilLoaded());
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
    ASSERT_TRUE(PlayUntilLoaded());
    const Life::PawnPtr pawn = m_layer.m_life.LocalPawn();
    ASSERT_NE(pawn, nullptr);
    EXPECT_EQ(m_layer.m_life.FindPlayer(pawn->GetId()), pawn);
    EXPECT_EQ(pawn->GetName(), u"Host");
    EXPECT_TRUE(pawn->IsActive());
    EXPECT_NE(m_layer.m_universe.m_world.FindWorldClient(pawn->GetId()), nullptr);

    // Placed in the frame in which loading ended.
    const Math::Vector4 eye = pawn->EyePosition();
    const Math::Vector4& camera = m_camera.m_transform.m_worldPosition;
    EXPECT_FLOAT_EQ(camera.x, eye.x);
    EXPECT_FLOAT_EQ(camera.y, eye.y);
    EXPECT_FLOAT_EQ(camera.z, eye.z);

    m_layer.OnLeave();
    EXPECT_EQ(m_layer.m_life.PlayerCount(), 0u);
    EXPECT_FALSE(pawn->IsRegistered());
}

TEST_F(VoskTest, TheHostsNewPlayerStartsUnderOpenSkyWithTheGroundInViewBelow)
{
    // The chunks around the pawn are made by the loader's pool, as the application starts it.
    static const bool s_loader = [] {
        App::CGameLoader::Get().Init();
        return true;
    }();
    (void)s_loader;
    ASSERT_TRUE(m_layer.StartHost());
    m_layer.OnEnter(App::kMenuBackFromGame);
    Frame();
    const Life::PawnPtr pawn = m_layer.m_life.LocalPawn();
    ASSERT_NE(pawn, nullptr);
    Physics::CPhysicalWorld& blocks = *m_layer.m_universe.m_world.m_blockStore;
    // Whether the column of cells through the eye holds a block below it (down) or above it (up), inside the
    // world's 256 layers.
    const auto hits = [&](float upOrDown) {
        const Math::Vector4 eye = pawn->EyePosition();
        for (float y = std::min(std::floor(eye.y), 255.0f) + 0.5f; y >= 0.0f && y < 256.0f; y += upOrDown) {
            const float cell[3] = {eye.x, y, eye.z};
            Physics::BlockRef block;
            if ((upOrDown < 0.0f) == (y < eye.y) && blocks.GetBlock(cell, block, false) && block.m_blockId != 0) {
                return true;
            }
        }
        return false;
    };
    // The frames go on while the world loads and the chunk under the camera is made, as the game's do.
    for (int i = 0; i < 60000 && (m_layer.m_loadingScreen->m_active != 0 || !hits(-1.0f)); ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const float eyeY = pawn->EyePosition().y;
    const bool ground = hits(-1.0f);
    const bool roof = hits(1.0f);
    const float cameraY = m_camera.m_transform.m_worldPosition.y;
    m_layer.OnLeave();

    EXPECT_TRUE(ground) << "no ground below the eye at y " << eyeY;
    // A pawn placed inside the terrain, or below it, has blocks over its head.
    EXPECT_FALSE(roof) << "blocks above the eye at y " << eyeY;
    EXPECT_FLOAT_EQ(cameraY, eyeY);
}

TEST_F(VoskTest, TheHostsPlayerCanCraftPlanksByHandFromAWoodLog)
{
    ASSERT_TRUE(m_layer.StartHost());
    m_layer.OnEnter(App::kMenuBackFromGame);
    ASSERT_TRUE(PlayUntilLoaded());
    const Life::PawnPtr pawn = m_layer.m_life.LocalPawn();
    ASSERT_NE(pawn, nullptr);
    auto& items = dynamic_cast<Actors::CPlayerInterface&>(pawn->Interface());
    items.AddItems(Actors::WoodLog, 1);
    Actors::CraftingView& view = items.Crafting();
    ASSERT_NE(view.m_handTree, nullptr) << "the player's hands know no recipe";
    items.Read([&](const Actors::PawnItemSlots& slots) { view.RebuildTotals(slots); });
    std::vector<Actors::ICraftingBlueprint*> recipes;
    view.Collect(*view.m_handTree, recipes);
    ASSERT_EQ(recipes.size(), 1u);
    EXPECT_EQ(recipes[0]->GetResultId(), static_cast<uint32_t>(Actors::WoodPlank));
    m_layer.OnLeave();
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
    ASSERT_TRUE(PlayUntilLoaded());
    m_layer.m_server->Stop();
    EXPECT_EQ(Frame(), App::kMenuBackFromGame);  // a lost connection is kind 0: back to the main page
    EXPECT_EQ(m_code, App::kSceneMenu);
    EXPECT_EQ(m_layer.m_failure.m_kind, 0);
    m_layer.OnLeave();
    EXPECT_TRUE(std::filesystem::exists(Util::WideToUtf8(m_world.m_folder) + "/universe"));
}

// A player of the hosted game who joins over the network, with the chat's messages recorded.
struct Joiner {
    Joiner(uint16_t port, const std::u16string& name) : peer(port, name)
    {
        peer.client.GetPacketManager().SetTopicHandler(Network::CPacketManager::kTopicChat, &peer.recorder);
    }
    // Joined and ready: the host has its pawn in its registry.
    bool Join(Life::CLife& hostPlayers)
    {
        if (!peer.client.Start() || !NetTest::WaitFor([&] { return peer.Joined(); })) {
            return false;
        }
        peer.client.QueueMessage(Network::kMsgPlayerReady, 0, nullptr);
        return NetTest::WaitFor([&] { return hostPlayers.FindPlayer(Id()) != nullptr; });
    }
    uint32_t Id() const { return static_cast<uint32_t>(peer.client.GetPlayerId()); }

    NetTest::TestClient peer;
};

std::vector<std::u16string> ChatOf(App::CVosk& layer)
{
    std::vector<std::u16string> lines;
    layer.m_messages.Chat().ForEachNewestFirst(
        [&](const Actors::ChatLine& line) { lines.insert(lines.begin(), line.m_text); });
    return lines;
}

TEST_F(VoskTest, TheHostsChatAnnouncesPlayersAndCarriesTheirLinesBothWays)
{
    std::filesystem::current_path(std::string(ORRIVANE_RESOURCES_DIR) + "/../bin");
    ASSERT_TRUE(m_layer.StartHost());
    m_layer.OnEnter(App::kMenuBackFromGame);
    ASSERT_TRUE(PlayUntilLoaded());
    auto walker = std::make_unique<Joiner>(m_layer.m_server->BoundPort(), u"walker");
    ASSERT_TRUE(walker->Join(m_layer.m_life));
    ASSERT_TRUE(NetTest::WaitFor([&] { return m_layer.m_messages.Chat().Count() == 1; }));
    EXPECT_EQ(ChatOf(m_layer).front().substr(0, 6), u"walker");

    // The joiner's line reaches the host's chat under its name; the host's own line reaches the joiner.
    const std::vector<uint8_t> hello = Network::EncodeWireText(u"hello");
    Actors::PlayerChatMessagePacket line;
    line.m_senderId = static_cast<int32_t>(walker->Id());
    line.m_units = static_cast<uint32_t>(hello.size() / 2);
    line.m_text = hello;
    walker->peer.client.Send(Network::kMsgChat, &line, Network::kSendAll, -1);
    ASSERT_TRUE(NetTest::WaitFor([&] { return m_layer.m_messages.Chat().Count() == 2; }));
    EXPECT_EQ(ChatOf(m_layer).back(), u"walker: hello");
    const int relayed = walker->peer.recorder.Count(Network::kMsgChat);  // its own line comes back
    EXPECT_TRUE(m_layer.m_messages.Chat().SendTypedLine(u"welcome"));
    EXPECT_TRUE(NetTest::WaitFor([&] { return walker->peer.recorder.Count(Network::kMsgChat) > relayed; }));

    walker.reset();
    ASSERT_TRUE(NetTest::WaitFor([&] { return m_layer.m_messages.Chat().Count() == 4; }));
    EXPECT_EQ(ChatOf(m_layer).back().substr(0, 6), u"walker");
    m_layer.OnLeave();
}

TEST_F(VoskTest, AJoiningPlayersPlaceAndItemsAreSavedWhenItLeavesAndRestoredWhenItReturns)
{
    std::filesystem::current_path(std::string(ORRIVANE_RESOURCES_DIR) + "/../bin");
    ASSERT_TRUE(m_layer.StartHost());
    m_layer.OnEnter(App::kMenuBackFromGame);
    ASSERT_TRUE(PlayUntilLoaded());
    const std::string users = Util::WideToUtf8(m_world.m_folder) + "/users/";
    // The host's own player has its files from its first frame on.
    EXPECT_TRUE(std::filesystem::is_regular_file(users + "Host/player"));

    // A joining player's user entry is held while he plays and forgotten when he leaves (his files keep what it
    // held): players joining under ever new names must leave nothing behind.
    const Multiverse::CUserRegistry& registry = m_layer.m_universe.m_state.m_users;
    const size_t usersBefore = registry.Size();
    auto walker = std::make_unique<Joiner>(m_layer.m_server->BoundPort(), u"walker");
    ASSERT_TRUE(walker->Join(m_layer.m_life));
    EXPECT_EQ(registry.Size(), usersBefore + 1);
    const Math::Vector4 spot{3.5f, 71.0f, -6.5f, 1.0f};
    const Actors::ItemSlot sand{7, static_cast<int32_t>(Actors::Sand)};
    {
        const Life::PawnPtr pawn = m_layer.m_life.FindPlayer(walker->Id());
        pawn->SetTransform(spot, Math::kVecZero);
        pawn->Interface().Write([&](Actors::PawnItemSlots& slots) { slots.m_bar[3] = sand; });
    }
    // No frame runs until the host has let the pawn go: a frame would move it back towards where its client
    // last placed it. The next frame saves its files.
    const uint32_t id = walker->Id();
    walker.reset();
    ASSERT_TRUE(NetTest::WaitFor([&] { return !m_layer.m_life.HasPlayer(id); }));
    Frame();
    EXPECT_EQ(m_layer.m_life.QueuedDeregistrations(), 0u);
    EXPECT_EQ(registry.Size(), usersBefore);
    EXPECT_EQ(std::filesystem::file_size(users + "walker/player"), 110u);
    EXPECT_EQ(std::filesystem::file_size(users + "walker/inventory"), 233u);

    walker = std::make_unique<Joiner>(m_layer.m_server->BoundPort(), u"walker");
    ASSERT_TRUE(walker->Join(m_layer.m_life));
    const Life::PawnPtr back = m_layer.m_life.FindPlayer(walker->Id());
    const Math::Vector4 at = back->Position();
    EXPECT_FLOAT_EQ(at.x, spot.x);
    EXPECT_FLOAT_EQ(at.y, spot.y);
    EXPECT_FLOAT_EQ(at.z, spot.z);
    Actors::ItemSlot held;
    back->Interface().Read([&](const Actors::PawnItemSlots& slots) { held = slots.m_bar[3]; });
    EXPECT_EQ(held, sand);
    walker.reset();
    m_layer.OnLeave();
}

TEST_F(VoskTest, TheLocalPawnsDeathOpensTheSignalLostPageWhichClosesWhenItRespawns)
{
    ASSERT_TRUE(m_layer.StartHost());
    m_layer.OnEnter(App::kMenuBackFromGame);
    ASSERT_TRUE(PlayUntilLoaded());
    const Life::PawnPtr pawn = m_layer.m_life.LocalPawn();
    pawn->Vitals().Die(pawn->Position());
    Frame();
    EXPECT_EQ(m_layer.m_pauseMenu->m_active, 1);
    EXPECT_EQ(m_layer.m_pause.m_currentPageId, App::kPauseSignalLost);
    EXPECT_EQ(State(), CGameState::kPaused);
    // Still dead: the page stays.
    Frame();
    EXPECT_EQ(m_layer.m_pauseMenu->m_active, 1);

    // The page's Respawn reaches the pawn, which lives again; the page then closes and play goes on.
    m_layer.m_pause.m_signalLost.m_respawnPawn();
    EXPECT_TRUE(pawn->IsAlive());
    Frame();
    EXPECT_EQ(m_layer.m_pauseMenu->m_active, 0);
    EXPECT_EQ(State(), CGameState::kPlaying);
    m_layer.OnLeave();
}

// Hosting would write the world's files as it goes, and the file layer ends the program on a read-only save file: a
// world any of whose files cannot be written is refused first, with its notice and a line, and nothing is touched.
TEST_F(VoskTest, AWorldWhoseFilesCannotBeWrittenIsNotHostedAndTheProgramGoesOn)
{
    namespace fs = std::filesystem;
    const fs::path world = Util::WideToUtf8(m_world.m_folder);
    struct Case {
        const char* name;
        fs::path locked;
    };
    const Case cases[] = {
        {"the world's folder", world},
        {"its universe file", world / "universe"},
        {"a chunk file", world / "regions" / "r0_0_0" / "1_0_1.chk"},
        {"a region folder", world / "regions" / "r0_0_0"},
        {"a player's inventory", world / "users" / "Ann" / "inventory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(world, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(world);
        fs::create_directories(world / "regions" / "r0_0_0");
        fs::create_directories(world / "users" / "Ann");
        for (const fs::path& file : {world / "universe", world / "regions" / "r0_0_0" / "1_0_1.chk",
                                    world / "users" / "Ann" / "inventory"}) {
            std::ofstream(file) << "x";
        }
        fs::permissions(c.locked, fs::perms::owner_read | fs::perms::owner_exec);

        TestSupport::CNoticeLines notices;
        EXPECT_FALSE(m_layer.StartHost());
        EXPECT_EQ(m_layer.m_mode, App::CGameSceneLayer::kModeNone);
        EXPECT_EQ(m_layer.m_failure.m_noticeKey, App::kNoticeWorldNotWritable);
        EXPECT_FALSE(m_layer.m_server->IsSocketOpen());
        EXPECT_EQ(notices.Count({c.locked.string() + ": cannot be written; the world is not hosted"}), 1u);
        EXPECT_FALSE(fs::exists(world / "users" / "Host"));
    }
    // Copies kept beside are never written: a read-only one does not keep the world from being played.
    fs::permissions(world, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(world);
    ASSERT_TRUE(Util::EnsureFolder(m_world.m_folder));
    std::ofstream(world / "universe.bad") << "x";
    fs::permissions(world / "universe.bad", fs::perms::owner_read);
    EXPECT_EQ(App::FindUnwritableWorldPath(m_world.m_folder), u"");
}

// The host's own name is checked as any player's: a zero-filled record of it refuses the host with the user-record
// notice, again at the next try, while the copy kept beside is there (removing it frees the name, as the user
// records' own tests show).
TEST_F(VoskTest, AHostWhoseOwnUserRecordIsDamagedIsRefusedUntilItsCopyIsRemoved)
{
    namespace fs = std::filesystem;
    const fs::path user = fs::path(Util::WideToUtf8(m_world.m_folder)) / "users" / "Host";
    fs::create_directories(user);
    std::ofstream(user / "info", std::ios::binary) << std::string(Multiverse::kUserRecordFileBytes, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(m_layer.StartHost());
        EXPECT_EQ(m_layer.m_mode, App::CGameSceneLayer::kModeNone);
        EXPECT_EQ(m_layer.m_failure.m_noticeKey, Network::kNoticeUserRecordFailed);
        EXPECT_FALSE(m_layer.m_server->IsSocketOpen());
    }
    EXPECT_FALSE(fs::exists(user / "info"));
    EXPECT_TRUE(fs::exists(user / "info.bad"));
}

TEST_F(VoskTest, WithoutASelectedWorldTheHostDoesNotStart)
{
    App::CGameInfo::Get().m_worldList.m_selected = nullptr;
    EXPECT_FALSE(m_layer.StartHost());
    EXPECT_EQ(m_layer.m_mode, App::CGameSceneLayer::kModeNone);
    EXPECT_FALSE(m_layer.m_server->IsSocketOpen());
}

}  // namespace
