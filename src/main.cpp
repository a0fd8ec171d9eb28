// The program entry. It runs with its working folder at the executable's own folder, so the game's
// "../Resources/..." paths find the baked resources wherever it is started from.
//
// Test aids:
//   ORRIVANE_QUIT_AFTER_FRAMES=N ends the program with status 0 after N frames.
//   ORRIVANE_HOST_WORLD=name hosts the world of that name (made when it does not exist) right after start-up, before
//   any menu. ORRIVANE_HOST_PLAYER_LIMIT=n gives a world made that way room for n players (host included).
//   ORRIVANE_JOIN_SERVER=address:port joins that server right after start-up, under the user name in
//   ORRIVANE_PLAYER_NAME ("Player" without one).
//   ORRIVANE_INPUT_REPLAY=path or "--input-replay path" plays the timed input events of that file (see
//   platform/input_replay.h); the window then counts as focused.
//   ORRIVANE_CHUNK_DUMP=path writes the world's chunks (position and a digest of their blocks) to that file each
//   time a game is left (see app/chunk_dump.h).
//   ORRIVANE_FRAME_LOG=path appends a line per frame: the steady clock in microseconds and "menu", "loading",
//   "game" (playing), "inventory", "storage", "terminal" or "chat" (that screen or box open), "paused" (the pause
//   menu) or "signal-lost" (the pause menu's page for a dead pawn). In a world the line goes on with the game
//   state's number, the world's chunks (those loaded, those meshed, the KiB of vertices and indices of the chunk
//   meshes held, the bordered snapshots held, and the KiB of the cells' sections held as whole arrays and as
//   palette indices) and the local pawn: "state=0 chunks=676 meshed=256 meshKiB=40960 snapshots=3 cellKiB=20480
//   pawn=alive,waiting at=x,y,z" ("dead" instead of "alive", and "waiting" while it waits for its ground,
//   "unregistered" or "inactive" when it is so; "pawn=none" without one),
//   then its signal loss: "level=L signal=S creatures=C countdown=T" (the level from 0 to 1, the signal strength
//   it measures, the creatures' influence on it and the seconds left to die at the top level).
//   ORRIVANE_NO_CREATURES=1 keeps creatures from spawning in a world the program hosts.
//   ORRIVANE_PASS_LOG=path appends, every 100 frames, the GPU time, draws and triangles of each pass of a frame and
//   the CPU time of each thread per frame (see graphics/pass_timing.h).

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "app/application.h"
#include "app/program_entry.h"
#include "core/utf.h"
#include "game/game_info.h"
#include "graphics/pass_timing.h"
#include "menus/pause_menu_layer.h"
#include "network/wire_bytes.h"
#include "platform/input_replay.h"
#include "player/player_pawn.h"
#include "util/page_memory.h"
#include "world/world_chunk.h"

namespace {

App::RunOptions ReadRunOptions(const App::CApplication& application)
{
    App::RunOptions options;
    if (const char* text = std::getenv("ORRIVANE_QUIT_AFTER_FRAMES")) {
        uint32_t frames = 0;
        const auto [end, error] = std::from_chars(text, text + std::strlen(text), frames);
        if (error == std::errc() && *end == '\0') {
            options.quitAfterFrames = frames;
        }
    }
    if (const char* path = std::getenv("ORRIVANE_FRAME_LOG")) {
        options.frameLog = path;
        const App::CSceneVosk* pScene = &application.m_scene;
        options.frameStage = [pScene]() -> const char* {
            if (pScene->m_layer == nullptr) {
                return "-";
            }
            if (pScene->m_layer != &pScene->m_gameLayer) {
                return "menu";
            }
            const App::CVosk& game = pScene->m_gameLayer;
            if (game.m_loadingScreen->m_active != 0) {
                return "loading";
            }
            const int32_t state = App::CGameInfo::Get().m_gameState.m_state;
            const char* stage = "game";
            if (game.m_pauseMenu->m_active != 0) {
                stage = game.m_pauseMenu->m_currentPageId == App::kPauseSignalLost ? "signal-lost" : "paused";
            } else if (state == App::CGameState::kInventory) {
                stage = "inventory";
            } else if (state == App::CGameState::kStorage) {
                stage = "storage";
            } else if (state == App::CGameState::kTerminal) {
                stage = "terminal";
            } else if (state == App::CGameState::kChat) {
                stage = "chat";
            }
            static char line[288];
            char world[128];
            const Multiverse::CChunkMap& chunks = game.m_universe.m_world.ChunkMap();
            std::snprintf(world, sizeof(world), "chunks=%llu meshed=%llu meshKiB=%lld snapshots=%lld cellKiB=%lld",
                          static_cast<unsigned long long>(chunks.ChunkCount()),
                          static_cast<unsigned long long>(chunks.LiveChunkCount()),
                          static_cast<long long>(Multiverse::kChunkMeshBytes.load() / 1024),
                          static_cast<long long>(Physics::kFilledSnapshots.load()),
                          static_cast<long long>(Physics::CellSectionBytes() / 1024));
            const Life::PawnPtr& pawn = game.m_life.LocalPawn();
            if (pawn == nullptr) {
                std::snprintf(line, sizeof(line), "%s state=%d %s pawn=none", stage, static_cast<int>(state), world);
            } else {
                const Math::Vector4 at = pawn->Position();
                const std::array<uint8_t, Actors::kVitalsRecordSize> vitals = pawn->Vitals().Record();
                std::snprintf(line, sizeof(line),
                              "%s state=%d %s pawn=%s%s%s%s at=%.3f,%.3f,%.3f level=%.3f signal=%.2f creatures=%.2f "
                              "countdown=%.1f",
                              stage, static_cast<int>(state), world, pawn->IsAlive() ? "alive" : "dead",
                              pawn->IsWaiting() ? ",waiting" : "", pawn->IsRegistered() ? "" : ",unregistered",
                              pawn->IsActive() ? "" : ",inactive", static_cast<double>(at.x),
                              static_cast<double>(at.y), static_cast<double>(at.z),
                              static_cast<double>(Network::GetF32(vitals.data() + Actors::kVitalsLevelAt)),
                              static_cast<double>(Network::GetF32(vitals.data() + Actors::kVitalsSignalAt)),
                              static_cast<double>(Network::GetF32(vitals.data() + Actors::kVitalsInfluenceAt)),
                              static_cast<double>(Network::GetF32(vitals.data() + Actors::kVitalsCountdownAt)));
            }
            return line;
        };
    }
    return options;
}

void ReadJoinOnStart(App::ServerEntry& server)
{
    const char* text = std::getenv("ORRIVANE_JOIN_SERVER");
    const std::string_view address = text != nullptr ? text : "";
    const size_t colon = address.rfind(':');
    uint16_t port = 0;
    if (colon == std::string_view::npos ||
        std::from_chars(address.data() + colon + 1, address.data() + address.size(), port).ec != std::errc()) {
        return;
    }
    const char* name = std::getenv("ORRIVANE_PLAYER_NAME");
    server.m_name = u"Joined on start";
    server.m_address = Util::Utf8ToWide(address.substr(0, colon));
    server.m_port = port;
    server.m_userName = Util::Utf8ToWide(name != nullptr ? name : "Player");
}

void ReadInputReplay(int argc, char** argv)
{
    if (const char* path = std::getenv("ORRIVANE_INPUT_REPLAY")) {
        App::CInputReplay::SetPath(path);
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == "--input-replay") {
            App::CInputReplay::SetPath(argv[i + 1]);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Util::ServeLargeBlocksFromPages();
    // The application (with the scene inside it, once there is one) is large: it lives on the heap, not the stack.
    auto application = std::make_unique<App::CApplication>();
    if (const char* world = std::getenv("ORRIVANE_HOST_WORLD")) {
        application->m_scene.m_hostOnStart = Util::Utf8ToWide(world);
    }
    if (const char* limit = std::getenv("ORRIVANE_HOST_PLAYER_LIMIT")) {
        application->m_scene.m_hostOnStartPlayerLimit = static_cast<uint32_t>(std::strtoul(limit, nullptr, 10));
    }
    ReadJoinOnStart(application->m_scene.m_joinOnStart);
    App::RunOptions options = ReadRunOptions(*application);
    ReadInputReplay(argc, argv);
    // Files the test aids name relative to where the program was started are found from its own folder too.
    std::error_code error;
    if (const char* path = std::getenv("ORRIVANE_CHUNK_DUMP")) {
        application->m_scene.m_gameLayer.m_chunkDumpPath = std::filesystem::absolute(path, error).string();
    }
    if (!App::CInputReplay::Path().empty()) {
        App::CInputReplay::SetPath(std::filesystem::absolute(App::CInputReplay::Path(), error).string());
    }
    if (!options.frameLog.empty()) {
        options.frameLog = std::filesystem::absolute(options.frameLog, error).string();
    }
    if (std::getenv("ORRIVANE_NO_CREATURES") != nullptr) {
        Physics::kLostSpawning = false;
    }
    if (const char* path = std::getenv("ORRIVANE_PASS_LOG")) {
        Graphics::SetPassLogPath(std::filesystem::absolute(path, error).string());
    }
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::filesystem::current_path(executable.parent_path(), error);
    }
    const int32_t exitCode = App::RunProgram(*application, options);
    application.reset();
    return exitCode;
}
