/*
 * Runs a host and its clients in one process over loopback connections, so that tests can join,
 * walk and remove players and inspect both ends. Each end couples a network object with a
 * GameSide, which wires the world, the player registry and the packet handlers together. Frames
 * run on the test's thread through Loopback::Pump, host first, while messages arrive from the
 * network in between; tests therefore wait with PumpUntil. Clients are torn down before the host,
 * and each end stops its network before its GameSide goes.
 */
#include "player/loopback_fixture.h"

#include <cmath>
#include <thread>

#include "core/destroy_queue.h"
#include "core/frame_context.h"
#include "player/player_file.h"
#include "support/loopback_endpoints.h"
#include "world/game_loader.h"
#include "world/played_world.h"
#include "world/world_chunk.h"

namespace PlayerTest {

// The pointers between the parts are set before world and life are initialised and started. A host
// that keeps files loads and saves them, a host that doesn't puts each pawn at kSpawn, and a
// client gets neither hook, whatever keepsFiles says. On the host, life is started later, by
// OnHostStarted.
GameSide::GameSide(Network::CVoskNetwork& network, bool host, bool keepsFiles)
    : endpoint(network), chunks(&network, &world), players(&network, &life)
{
    clock.Init();
    endpoint.SetNetworkClock(&clock);
    endpoint.SetLink(this);
    endpoint.GetPacketManager().SetTopicHandler(Network::CPacketManager::kTopicChunk, &chunks);
    endpoint.GetPacketManager().SetTopicHandler(Network::CPacketManager::kTopicPlayer, &players);
    world.m_blockStore = &store;
    world.m_networkClock = &clock;
    world.m_viewDistance = 2;
    world.m_worldRange = 8;
    world.m_players = &life;
    world.m_sourceBlocks = &sources;
    world.m_endpoint = &endpoint;
    life.m_world.m_blockStore = &store;
    life.m_world.m_world = &world;
    life.m_world.m_sourceBlocks = &sources;
    life.m_network = &endpoint;
    // Deaths on this side count, and the host's drop the inventory and announce it.
    life.m_world.m_fitParts = [](Actors::CPlayerPawn& pawn) { pawn.SetParts(nullptr, std::make_unique<CDyingVitals>()); };
    if (host && keepsFiles) {
        life.m_world.m_loadPlayerFiles = &Actors::LoadPlayerFiles;
        life.m_world.m_savePlayerFiles = life.m_fileSaver.SaveHook();
    } else if (host) {
        life.m_world.m_loadPlayerFiles = [](Actors::CPlayerPawn& pawn) { pawn.SetTransform(kSpawn, Math::kVecZero); };
    }
    if (host) {
        // The game runs a frame per pump, far faster than the wall clock: the host's clock, which bounds how fast a
        // client's pawn may move, runs at that pace too.
        life.m_world.m_hostSeconds = [this] { return hostSeconds.load(); };
    }
    world.Init();
    world.Start();
    life.Init();
    life.Reset();
}

// Players go first, because life.Stop() deregisters the remaining pawns, and on a host that keeps
// files saves them, while the world and the block store they use are still running.
GameSide::~GameSide()
{
    life.Stop();
    world.Stop();
    world.Release();
    life.Release();
}

// The id and name must be in place before Start() registers the local pawn.
void GameSide::OnHostStarted(uint32_t playerId, const std::u16string& name)
{
    life.OnHostStarted(playerId, name);
    life.Start();
    life.LocalPawn()->SetReady();
}

// One frame of this side. Pawns that left are deregistered before the rest are updated. The
// seconds are loaded and stored in two steps, not one atomic addition, so Pump must stay on a
// single thread.
void GameSide::Pump()
{
    hostSeconds.store(hostSeconds.load() + App::CFrameContext::Get().m_frameClock.m_delta);
    life.ProcessDeregistrations();
    life.ForEachPlayer([](const Life::PawnPtr& pawn) { pawn->Update(); });
    world.Render();
}

// Returns 0xFFFF when the store can't supply the block, which keeps a failed lookup apart from
// Air.
uint16_t GameSide::BlockAt(const Math::Vector3& cell)
{
    const float at[3] = {cell.x, cell.y, cell.z};
    Physics::BlockRef block;
    return store.GetBlock(at, block, false) ? block.m_blockId : 0xFFFF;
}

// A chunk that isn't in the map also counts as not live, since the visitor then never sets the
// flag.
bool GameSide::Live(int chunkX, int chunkZ)
{
    bool live = false;
    world.ChunkMap().VisitChunk({chunkX, 0, chunkZ}, [&](Multiverse::CWorldChunk& chunk) {
        live = chunk.m_physics.m_state.load() == Physics::kStateLive;
        return true;
    });
    return live;
}

LoopbackHost::LoopbackHost(bool keepsFiles) : side(server, true, keepsFiles) { started = TestSupport::StartLoopbackHost(server, users, port); }

// The body runs before the members are destroyed, so the server has stopped by the time side is
// taken apart.
LoopbackHost::~LoopbackHost() { server.Stop(); }

LoopbackClient::LoopbackClient(uint16_t port, const std::u16string& name)
{
    // Success here means only that the join got under way; FinishJoin waits until the player is
    // let in.
    started = TestSupport::JoinLoopbackHost(client, port, name);
}

LoopbackClient::~LoopbackClient() { client.Stop(); }

void Loopback::SetUp()
{
    PlayerTestBase::SetUp();
    // The game's working folder: the remote pawns' avatars load their model from "../Resources". The test's own is
    // given back at the end.
    m_workingFolder = std::filesystem::current_path();
    std::filesystem::current_path(std::string(ORRIVANE_RESOURCES_DIR) + "/../bin");
    // The static makes the loader initialise once per process, however many tests use the fixture.
    static const bool s_loader = [] {
        App::CGameLoader::Get().Init();
        return true;
    }();
    (void)s_loader;
    App::CGameLoader::Get().EnterGame();
    std::filesystem::create_directories(m_folder.Path() / "world");
    // The name is appended without a separator, so WidePath() has to end in one to match the
    // folder created above.
    Multiverse::GetPlayedWorld().SetFolder(m_folder.WidePath() + u"world");
    // m_hostKeepsFiles is read here, so a derived fixture must set it before calling this SetUp.
    m_game = std::make_unique<LoopbackHost>(m_hostKeepsFiles);
    ASSERT_TRUE(m_game->started);
}

// The host goes while the world folder is still set, because its last players are saved as it
// shuts down. The destroy queue is drained after both ends have gone, to take in what they left
// there.
void Loopback::TearDown()
{
    m_clients.clear();
    m_game.reset();
    App::CGameLoader::Get().LeaveGame();
    CDestroyQueue::Get().DrainAll();
    Multiverse::GetPlayedWorld().SetFolder(u"");
    PlayerTestBase::TearDown();
    std::filesystem::current_path(m_workingFolder);
}

void Loopback::Pump()
{
    if (m_eachFrame) {
        m_eachFrame();
    }
    m_game->side.Pump();
    for (auto& client : m_clients) {
        client->side.Pump();
    }
}

// The condition is tested before the first frame, so one that already holds costs no frame. It is
// called once per pass, which lets callers such as Settle put per-frame work in it. The limit is
// 60 seconds of wall-clock time, and the short sleep leaves the network time to deliver.
bool Loopback::PumpUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until the client's pawn has kept its height for 31 frames in a row and the host holds it
// at that height. Any change sets the count back to 0. Only y is compared, so x and z may still
// differ between the two sides.
bool Loopback::Settle(LoopbackClient& joined)
{
    const Life::PawnPtr pawn = joined.side.life.LocalPawn();
    const uint32_t id = pawn->GetId();
    int still = 0;
    float last = -1.0f;
    return PumpUntil([&] {
        pawn->UpdateMovement();
        const float y = pawn->Position().y;
        still = std::fabs(y - last) < 1e-4f ? still + 1 : 0;
        last = y;
        const Life::PawnPtr held = m_game->side.Pawn(id);
        return still > 30 && held != nullptr && std::fabs(held->HostPosition().y - y) < 1e-3f;
    });
}

bool Loopback::WalkNorth(LoopbackClient& joined)
{
    const Life::PawnPtr pawn = joined.side.life.LocalPawn();
    pawn->SetMoveInput({0.0f, 0.0f, 1.0f, 0.0f}, false, 0.0f);
    for (int frame = 0; frame < 60; ++frame) {
        pawn->UpdateMovement();
        Pump();
    }
    // Move input stays in force until it is replaced, so without this the pawn would keep walking
    // while Settle waits.
    pawn->SetMoveInput(Math::kVecZero, false, 0.0f);
    return Settle(joined);
}

// Sends two far-off positions and waits for the host's correction to each. With the pawn held at x
// = 4.5 the answers are 995.5 (over 500) and 1995.5 (over 1500), so the first answer can't pass
// for the second. This works while the host holds the pawn within 500 of x = 0.
bool Loopback::Drain(LoopbackClient& joined)
{
    const uint32_t id = joined.side.life.LocalPawn()->GetId();
    for (float marker : {1000.0f, 2000.0f}) {
        Actors::RigidTransformPacket record;
        record.m_playerId = static_cast<int32_t>(id);
        record.m_position = {marker, 0.0f, 0.0f};
        joined.client.Send(Network::kMsgRigidMovement, &record, Network::kSendAll, -1);
        // The host's transform answers with the correction: the marker minus where it holds the pawn.
        if (!PumpUntil([&] { return joined.side.life.LocalPawn()->TransformRecord().m_offset.x > marker - 500.0f; })) {
            return false;
        }
    }
    return true;
}

LoopbackClient& Loopback::Join(const std::u16string& name)
{
    LoopbackClient& joined = StartJoin(name);
    FinishJoin(joined);
    return joined;
}

// The reference survives later joins, because the vector holds pointers and the client itself
// doesn't move. It dangles once that client is removed from m_clients.
LoopbackClient& Loopback::StartJoin(const std::u16string& name)
{
    m_clients.push_back(std::make_unique<LoopbackClient>(m_game->port, name));
    EXPECT_TRUE(m_clients.back()->started);
    return *m_clients.back();
}

// The order matters: the local pawn must be registered before it is made ready, and a test may
// rely on chunk (0, 0) only once it is live on both sides. A timeout is recorded as a failure but
// doesn't end the test.
void Loopback::FinishJoin(LoopbackClient& joined)
{
    EXPECT_TRUE(PumpUntil([&] { return joined.side.LocalPawnRegistered(); }));
    // Loaded: the game layer makes the pawn ready, and the host introduces the players.
    joined.side.life.LocalPawn()->SetReady();
    EXPECT_TRUE(PumpUntil([&] { return joined.side.Live(0, 0) && m_game->side.Live(0, 0); }));
}

}  // namespace PlayerTest
