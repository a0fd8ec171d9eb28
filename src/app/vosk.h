#pragma once
// The game layer: current while a world is played, as its host or as a client. It owns what a running game needs
// that is not a process-wide service: the loading screen, the pause menu, the universe (with the world, the
// environment, the item lists and the player registry) and the two network endpoints. Entering shows the loading
// screen; each frame drives the game on the main thread and decides when it ends; leaving stops the network and the
// world and, on the host, saves the universe. Main thread only; the endpoints run their own network threads between
// the scene's start of the game and OnLeave.

#include <string>

#include "app/scene_layer.h"
#include "app/vosk_link.h"
#include "creatures/lost.h"
#include "hud/player_hud.h"
#include "menus/loading_screen.h"
#include "menus/pause_menu.h"
#include "player/life.h"
#include "player/player_messages.h"
#include "world/universe.h"

struct Transform;

namespace Network {
class CVoskNetwork;
class CVoskServer;
class CVoskClient;
class CPacketChunk;
}  // namespace Network

namespace App {

class CPlatform;

// The notice of a world that is not hosted because its files cannot be written.
inline constexpr uint64_t kNoticeWorldNotWritable = 0xd8397fb69d55a021ull;

class CVosk final : public CGameSceneLayer {
public:
    explicit CVosk(Transform* pCameraTransform);
    ~CVosk() override = default;

    // The two endpoints with their sockets, in the arena, both given the universe.
    void Create() override;
    void Init() override;
    void Load() override;
    void Render() override;
    void RenderOverlay() override;
    void OnResize(CPanel* pPanel) override;
    // Stops and destroys both endpoints (their memory stays in the arena), then the universe's GPU objects go.
    void Release() override;

    // Host the selected world: the universe is reset and the host endpoint starts. A world whose files cannot be
    // written is refused first (its notice, back to the menus): the saves it would make on the way must not end the
    // program.
    bool StartHost() override;
    // Join the selected server: the universe is reset and the client endpoint connects.
    bool StartClient() override;

    void OnEnter(int32_t argument) override;
    int32_t Update(int32_t* pCode) override;
    void OnLeave() override;

    Transform* m_cameraTransform;
    int32_t m_gameState = 0;     // the game state, copied each playing frame
    uint8_t m_terminalOpen = 0;  // the game state is the terminal's
    CLoadingScreen m_loading;
    CPauseMenu m_pause;
    CMenuBase* m_loadingScreen = &m_loading;
    CMenuBase* m_pauseMenu = &m_pause;
    Multiverse::CUniverse m_universe;
    // The local player's head-up display, which the registry's controller drives.
    Actors::CPlayerHUD m_hud;
    // The player registry the universe drives, with the local player's controller.
    Life::CLife m_life;
    // The creatures, which the player registry drives and the world spawns, keeps and saves.
    Life::CLost m_lost{m_life};
    // The player state's handlers on both endpoints, and the chat's lines.
    Life::CPlayerMessages m_messages{&m_life};
    CPlatform* m_platform = nullptr;
    Network::CVoskServer* m_server = nullptr;
    Network::CVoskClient* m_client = nullptr;
    Network::CVoskNetwork* m_endpoint = nullptr;  // the running game's endpoint; none between games
    // A test aid: when set, leaving a game writes the world's chunks here first (see chunk_dump.h).
    std::string m_chunkDumpPath;

private:
    // The game ends after the endpoint's failure: back to the menus, with its notice when the failure was kind 2.
    int32_t EndAfterFailure(int32_t* pCode);
    void CopyFailure();
    void SetCursorMode(int32_t mode);
    // A client whose login the host accepted: the selected server entry keeps the user password the host now holds.
    void RememberAcceptedPassword();

    CVoskLink m_link{&m_universe, &m_life, &m_messages.Chat()};
    // The endpoints' chunk handlers (host, client), built beside them and gone with them.
    Network::CPacketChunk* m_chunkHandlers[2] = {nullptr, nullptr};
};

}  // namespace App
