#pragma once
// The process-wide game information: the settings, the two post-effect chains every frame is drawn through (the
// G-buffer chain and the screen chain), the server list, the world list and the game state, with the hook through
// which the world being played takes the applied view distance. Built on first use by Get (a
// function-local static, so the first call is thread-safe) and destroyed at process exit, when the settings write
// their file from the pending copies. Everything else runs on the main thread.

#include <cstdint>
#include <functional>

#include "core/object.h"
#include "gameinfo/game_server_list.h"
#include "gameinfo/game_settings.h"
#include "gameinfo/game_state.h"
#include "gameinfo/game_world_list.h"
#include "graphics/game_post.h"

namespace App {

class CGameInfo : public IObject {
public:
    static CGameInfo& Get();

    CGameInfo() = default;
    ~CGameInfo() override = default;
    CGameInfo(const CGameInfo&) = delete;
    CGameInfo& operator=(const CGameInfo&) = delete;

    // The save-root, game-data and worlds folders where they are missing, the settings file, then both chains.
    void Init() override;
    // After the descriptor heaps exist: both chains' views and effects, then the display, view and control
    // settings are applied.
    void Load() override;
    // The screen chain, then the G-buffer chain.
    void Release() override;

    CGameSettings m_settings;
    CGamePost m_post;
    CGameChaos m_chaos;
    CGameServerList m_serverList;
    CGameWorldList m_worldList;
    CGameState m_gameState;

    // Set by the world while it has a local world client: takes the view distance the settings ask for, hands the
    // world client the distance it will use (capped by the range of the world being played) and answers it.
    std::function<uint32_t(uint32_t requested)> m_applyViewDistance;
};

}  // namespace App
