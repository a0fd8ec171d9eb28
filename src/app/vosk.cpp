#include "app/vosk.h"

#include <algorithm>

#include "app/chunk_dump.h"
#include "audio/audio_source.h"
#include "audio/night_ambience.h"
#include "audio/vosk_audio.h"
#include "audio/world_sounds.h"
#include "core/debug_log.h"
#include "core/linear_arena.h"
#include "core/utf.h"
#include "creatures/lost_audio.h"
#include "game/game_info.h"
#include "gameinfo/world_access.h"
#include "network/packet_chunk.h"
#include "network/packet_lost.h"
#include "network/packet_player.h"
#include "network/vosk_client.h"
#include "network/vosk_server.h"
#include "platform/input_controls.h"
#include "platform/platform.h"
#include "platform/service_locator.h"
#include "player/player_file.h"
#include "player/player_pawn.h"
#include "util/file_notice.h"
#include "util/local_text.h"
#include "util/page_memory.h"
#include "world/game_loader.h"
#include "world/played_world.h"

namespace App {

namespace {

// A refused host is said on standard error too, with the notice the menus show for it.
void SayHostRefused(const WorldEntry* pWorld, uint64_t noticeKey)
{
    const Util::TextTable& texts = Util::GetTextTable();
    const auto found = texts.find(noticeKey);
    const std::string reason =
        found != texts.end() && found->second != nullptr ? Util::WideToUtf8(found->second) : "no reason given";
    Util::FileNotice(pWorld != nullptr ? pWorld->m_folder : std::u16string(u"(no world chosen)"),
                     "the world could not be hosted (" + reason + ")", "back to the menus");
}

std::array<uint8_t, 16> DigestBytes(const Util::PasswordDigest& digest)
{
    std::array<uint8_t, 16> bytes{};
    digest.Write(bytes.data());
    return bytes;
}

Network::HostSettings HostSettingsOf(const WorldEntry& world)
{
    Network::HostSettings settings;
    settings.m_port = world.m_port;
    settings.m_maxPlayers = world.m_maxPlayers;
    settings.m_joinable = world.m_open;
    settings.m_range = world.m_range;
    settings.m_joinPasswordFlag = world.m_joinPasswordFlag;
    settings.m_joinPassword = DigestBytes(world.m_joinPassword);
    settings.m_hostName = world.m_hostUserName;
    settings.m_credentialFlag = world.m_hostKnownUserPasswordFlag;
    settings.m_credential = DigestBytes(world.m_hostKnownUserPassword);
    settings.m_newCredentialFlag = world.m_userPasswordFlag;
    settings.m_newCredential = DigestBytes(world.m_userPassword);
    return settings;
}

Network::JoinSettings JoinSettingsOf(const ServerEntry& server)
{
    Network::JoinSettings settings;
    settings.m_address = server.m_address;
    settings.m_port = server.m_port;
    settings.m_joinPasswordFlag = server.m_joinPasswordFlag;
    settings.m_credentialFlag = server.m_hostKnownUserPasswordFlag;
    settings.m_newCredentialFlag = server.m_userPasswordFlag;
    settings.m_joinPassword = DigestBytes(server.m_joinPassword);
    settings.m_credential = DigestBytes(server.m_hostKnownUserPassword);
    settings.m_newCredential = DigestBytes(server.m_userPassword);
    settings.m_userName = server.m_userName;
    return settings;
}

}  // namespace

CVosk::CVosk(Transform* pCameraTransform) : m_cameraTransform(pCameraTransform)
{
    // The loading screen follows the world's first burst of chunk jobs.
    m_loading.m_progress.m_readCounters = [] {
        const CGameLoader& loader = CGameLoader::Get();
        return LoadCounters{static_cast<uint32_t>(std::max(loader.m_pending.load(), 0)),
                            static_cast<uint32_t>(std::max(loader.m_total.load(), 0))};
    };
    // The universe drives the player registry through its phases, and the world asks it about the players.
    m_universe.m_players = &m_life;
    m_universe.m_world.m_players = &m_life;
    m_life.m_world.m_blockStore = m_universe.m_world.m_blockStore;
    m_life.m_world.m_world = &m_universe.m_world;
    m_life.m_world.m_sourceBlocks = &m_universe.m_state.m_sourceBlocks;
    m_life.m_world.m_breakMarks = &CGameInfo::Get().m_post.m_blockBreak.m_marks;
    m_life.m_world.m_fog = &m_universe.m_environment.m_fog;
    m_life.m_controller.m_hud = &m_hud;
    m_hud.m_debug.m_life = &m_life;
    // The chat box draws, types into and announces through the player state's chat lines.
    m_hud.m_chat.m_lines = &m_messages.Chat();
    // The host's players keep their place, vitals and items in their own files of the world, written by the
    // registry's file saver as they leave.
    m_life.m_world.m_loadPlayerFiles = &Actors::LoadPlayerFiles;
    m_life.m_world.m_savePlayerFiles = m_life.m_fileSaver.SaveHook();
    // What players who came and went left in the heap goes back to the system.
    m_life.m_world.m_giveBackHeap = &Util::GiveBackFreeHeap;
    // The creatures: driven by the player registry, spawned, kept and saved by the world, their next id in the
    // universe file.
    m_life.m_lost = &m_lost;
    m_lost.m_audio = &Actors::LostAudio();
    m_universe.m_world.m_creatures = &m_lost;
    m_universe.m_links.m_readCreatureCounter = [this] { return static_cast<int32_t>(m_lost.m_nextId.load()); };
    m_universe.m_links.m_writeCreatureCounter = [this](int32_t next) {
        m_lost.m_nextId.store(static_cast<uint32_t>(next));
    };
    // The signal-lost page asks about the local pawn and asks it to respawn.
    m_pause.m_signalLost.m_isPawnAlive = [this] {
        const Life::PawnPtr& pawn = m_life.LocalPawn();
        return pawn == nullptr || pawn->IsAlive();
    };
    m_pause.m_signalLost.m_respawnPawn = [this] {
        if (const Life::PawnPtr& pawn = m_life.LocalPawn()) {
            pawn->Respawn(false);
        }
    };
}

void CVosk::Create()
{
    m_platform = CServiceLocator::Get().m_platform;
    CLinearArena& arena = CLinearArena::Get();
    m_server = arena.New<Network::CVoskServer>();
    m_server->CreateSocket();
    m_client = arena.New<Network::CVoskClient>();
    m_client->CreateSocket();
    m_server->SetLink(&m_link);
    m_server->SetUserDirectory(&m_link);
    m_client->SetLink(&m_link);
    // Each endpoint's chunk handler reaches the world of the universe.
    m_chunkHandlers[0] = arena.New<Network::CPacketChunk>(m_server, &m_universe.m_world);
    m_chunkHandlers[1] = arena.New<Network::CPacketChunk>(m_client, &m_universe.m_world);
    m_server->GetPacketManager().SetTopicHandler(Network::CPacketManager::kTopicChunk, m_chunkHandlers[0]);
    m_client->GetPacketManager().SetTopicHandler(Network::CPacketManager::kTopicChunk, m_chunkHandlers[1]);
    m_universe.m_world.m_sounds = &Audio::WorldSounds();
    m_universe.m_environment.m_audio.m_sound = &Audio::NightAmbience();
    // Each endpoint's player handler reaches the player registry.
    m_server->GetPacketManager().SetTopicHandler(Network::CPacketManager::kTopicPlayer,
                                                 arena.New<Network::CPacketPlayer>(m_server, &m_life));
    m_client->GetPacketManager().SetTopicHandler(Network::CPacketManager::kTopicPlayer,
                                                 arena.New<Network::CPacketPlayer>(m_client, &m_life));
    // The inventory, crafting, chat, storage and terminal handlers of both; a client's creatures follow the host's.
    m_messages.Attach(m_server);
    m_messages.Attach(m_client);
    m_client->GetPacketManager().SetTopicHandler(Network::CPacketManager::kTopicCreatures,
                                                 arena.New<Network::CPacketLost>(m_client, &m_lost));
}

void CVosk::Init()
{
    m_loadingScreen->Init();
    m_pauseMenu->Init();
    m_universe.Init();
}

void CVosk::Load()
{
    m_pauseMenu->Load();
    m_universe.Load();
}

void CVosk::Render()
{
    if (m_loadingScreen->m_active == 0) {
        m_universe.Render();
    }
}

void CVosk::RenderOverlay()
{
    if (m_loadingScreen->m_active != 0) {
        m_loadingScreen->Render();
        return;
    }
    m_universe.RenderOverlay();
    if (m_pauseMenu->m_active != 0) {
        m_pauseMenu->Render();
    }
}

void CVosk::OnResize(CPanel* pPanel)
{
    m_pauseMenu->OnResize(pPanel);
    m_loadingScreen->OnResize(pPanel);
    m_universe.OnResize(pPanel);
}

void CVosk::Release()
{
    if (m_client != nullptr) {
        m_client->Shutdown();
        m_client->~CVoskClient();
        m_client = nullptr;
    }
    if (m_server != nullptr) {
        m_server->Shutdown();
        m_server->~CVoskServer();
        m_server = nullptr;
    }
    // Their memory stays in the arena, but what they hold outside it (the ring, the worker's state) goes now.
    for (Network::CPacketChunk*& pHandler : m_chunkHandlers) {
        if (pHandler != nullptr) {
            pHandler->~CPacketChunk();
            pHandler = nullptr;
        }
    }
    m_universe.Release();
    m_pauseMenu->Release();
}

bool CVosk::StartHost()
{
    m_universe.m_isHost = true;
    m_universe.Reset();
    CGameWorldList& worlds = CGameInfo::Get().m_worldList;
    WorldEntry* pWorld = worlds.m_selected;
    if (pWorld != nullptr) {
        const std::u16string unwritable = FindUnwritableWorldPath(pWorld->m_folder);
        if (!unwritable.empty()) {
            Util::FileNotice(unwritable, "cannot be written", "the world is not hosted, back to the menus");
            m_failure = {};
            m_failure.m_kind = Network::kStatusError;
            m_failure.m_noticeKey = kNoticeWorldNotWritable;
            m_mode = kModeNone;
            return false;
        }
    }
    bool started = false;
    if (pWorld != nullptr) {
        m_universe.m_currentWorld = pWorld;
        m_universe.m_endpoint = m_server;
        m_life.m_network = m_server;
        // The host's own user record lies in the world's folder, checked before the world starts.
        Multiverse::GetPlayedWorld().SetFolder(pWorld->m_folder);
        m_server->SetHostSettings(HostSettingsOf(*pWorld));
        started = m_server->Start();
    }
    if (!started) {
        m_failure = {};
        m_failure.m_kind = m_server->GetStatus().m_kind;
        m_failure.m_noticeKey = m_server->GetStatus().m_noticeKey;
        m_mode = kModeNone;
        SayHostRefused(pWorld, m_failure.m_noticeKey);
        return false;
    }
    // A new host password was accepted: the world remembers it as the one its user record now holds.
    if (pWorld->m_hostKnownUserPasswordFlag != pWorld->m_userPasswordFlag ||
        pWorld->m_hostKnownUserPassword != pWorld->m_userPassword) {
        WorldEntry updated = *pWorld;
        updated.m_hostKnownUserPasswordFlag = updated.m_userPasswordFlag;
        updated.m_hostKnownUserPassword = updated.m_userPassword;
        worlds.UpdateWorld(updated);
    }
    m_mode = kModeHost;
    return true;
}

bool CVosk::StartClient()
{
    m_universe.m_isHost = false;
    m_universe.Reset();
    const ServerEntry* pServer = CGameInfo::Get().m_serverList.m_selected;
    bool connected = false;
    if (pServer != nullptr) {
        m_universe.m_endpoint = m_client;
        m_life.m_network = m_client;
        m_client->SetJoinSettings(JoinSettingsOf(*pServer));
        connected = m_client->Start();
    }
    if (!connected) {
        m_failure = {};
        m_failure.m_kind = m_client->GetStatus().m_kind;
        m_failure.m_noticeKey = m_client->GetStatus().m_noticeKey;
        m_mode = kModeNone;
        return false;
    }
    m_mode = kModeClient;
    return true;
}

void CVosk::OnEnter(int32_t /*argument*/)
{
    CGameLoader::Get().EnterGame();
    CGameInfo::Get().m_gameState.Reset();
    Audio::CVoskAudio::Get().Reset();
    m_loadingScreen->Open(kLoadingProgress);
    m_endpoint = m_mode == kModeHost ? static_cast<Network::CVoskNetwork*>(m_server)
                 : m_mode == kModeClient ? static_cast<Network::CVoskNetwork*>(m_client)
                                         : nullptr;
}

int32_t CVosk::Update(int32_t* pCode)
{
    // The host accepts a client's join while its world still loads.
    if (m_mode == kModeClient) {
        RememberAcceptedPassword();
    }
    if (m_loadingScreen->m_active != 0) {
        m_loadingScreen->SwitchLayer();
        const bool exited = m_loadingScreen->UpdateLayer();
        const int32_t next = m_loadingScreen->m_targetPage;
        if (exited && next == kLoadingAborted) {
            *pCode = kSceneMenu;
            return kMenuBackFromGame;
        }
        if (exited && next == kLoadingDone) {
            m_loadingScreen->m_active = 0;
            SetCursorMode(kCursorCaptured);
            // Loaded: the local pawn is simulated and drawn from now on, and a client tells the host it is ready.
            if (const Life::PawnPtr& pawn = m_life.LocalPawn()) {
                pawn->SetReady();
            }
        } else {
            SetCursorMode(kCursorFree);
            if (!m_endpoint->CheckLoadConnection()) {
                return EndAfterFailure(pCode);
            }
            return kStayInLayer;
        }
    }

    CGameState& state = CGameInfo::Get().m_gameState;
    if (m_pauseMenu->m_active == 0) {
        if (CInputControls::Get().IsActionActive(CInputControls::kActionPause)) {
            DebugLog(kLogInfo, kLogChannelGeneral, "Pause action in game state %d", static_cast<int>(state.m_state));
            if (state.m_state == CGameState::kPlaying) {
                m_pauseMenu->Open(kPausePage);
            }
        }
    } else {
        // The pause menu resumes by itself; what it reports is leaving the game.
        int32_t result = 0;
        if (m_pauseMenu->Update(&result)) {
            *pCode = kSceneMenu;
            return kMenuBackFromGame;
        }
    }

    if (!m_endpoint->CheckConnection()) {
        return EndAfterFailure(pCode);
    }
    m_gameState = state.m_state;
    m_terminalOpen = state.m_state == CGameState::kTerminal ? 1 : 0;
    // The play time on the host, then the world and everything in it.
    m_universe.Update();
    // The camera follows the local pawn after the registry's update, and the audio hears from where it now is.
    if (m_cameraTransform != nullptr) {
        m_life.m_controller.PlaceCamera(*m_cameraTransform);
    }
    Audio::CVoskAudio::Get().UpdateWorld();
    // The local pawn died while playing: the pause menu shows the signal-lost page until it lives again.
    // (Opening it needs the playing state: an open inventory or terminal stays in front.)
    if (m_pauseMenu->m_active == 0) {
        const Life::PawnPtr& pawn = m_life.LocalPawn();
        if (pawn != nullptr && !pawn->IsAlive()) {
            m_pauseMenu->Open(kPauseSignalLost);
        }
    }
    return kStayInLayer;
}

void CVosk::OnLeave()
{
    if (m_endpoint != nullptr) {
        if (m_endpoint->IsSocketOpen()) {
            m_endpoint->Stop();
        }
        // The job pool stops once no network thread can queue chunk work any more, so nothing left in its queues
        // reaches a chunk the world is about to release.
        CGameLoader::Get().LeaveGame();
        if (!m_chunkDumpPath.empty()) {
            WriteChunkDump(m_universe.m_world, m_chunkDumpPath);
        }
        // A game whose connection was already gone still had a world running: it is stopped (and on the host
        // saved) all the same, so the next game starts from nothing of this one.
        m_universe.Stop();
        m_universe.Reset();
        m_endpoint = nullptr;
    }
    m_messages.Chat().SetNetwork(nullptr);
    CGameLoader::Get().LeaveGame();
    m_pauseMenu->Close();
    m_loadingScreen->m_active = 0;
    Audio::CVoskAudio::Get().Reset();
}

int32_t CVosk::EndAfterFailure(int32_t* pCode)
{
    CopyFailure();
    *pCode = kSceneMenu;
    return m_failure.m_kind == Network::kStatusError ? kMenuGameLost : kMenuBackFromGame;
}

void CVosk::CopyFailure()
{
    const Network::ErrorCodePacket status = m_endpoint->GetStatus();
    m_failure = {};
    m_failure.m_kind = status.m_kind;
    m_failure.m_noticeKey = status.m_noticeKey;
}

void CVosk::RememberAcceptedPassword()
{
    // The local pawn is registered once the host's acceptance has arrived.
    const Life::PawnPtr& pawn = m_life.LocalPawn();
    CGameServerList& servers = CGameInfo::Get().m_serverList;
    ServerEntry* pServer = servers.m_selected;
    if (pawn == nullptr || !pawn->IsRegistered() || pServer == nullptr || pServer->m_userName.empty()) {
        return;
    }
    if (pServer->m_hostKnownUserPasswordFlag == pServer->m_userPasswordFlag &&
        pServer->m_hostKnownUserPassword == pServer->m_userPassword) {
        return;
    }
    pServer->m_hostKnownUserPasswordFlag = pServer->m_userPasswordFlag;
    pServer->m_hostKnownUserPassword = pServer->m_userPassword;
    servers.Save();
}

void CVosk::SetCursorMode(int32_t mode)
{
    if (m_platform != nullptr) {
        m_platform->m_cursorMode = mode;
    }
}

}  // namespace App
