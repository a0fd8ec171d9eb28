#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "core/destroy_queue.h"
#include "network/block_records.h"
#include "network/wire_bytes.h"
#include "world/stream_fixture.h"

namespace {

using namespace Multiverse;
using namespace WorldTest;

class WorldStreaming : public ::testing::Test {
protected:
    void SetUp() override
    {
        ItemListEnvironment::Get();
        std::filesystem::create_directories(folder.Path() / "world");
        GetPlayedWorld().SetFolder(folder.WidePath() + u"world");
        host = std::make_unique<StreamHost>(2, counter);
        ASSERT_TRUE(host->started);
    }
    void TearDown() override
    {
        clients.clear();
        host.reset();
        CDestroyQueue::Get().DrainAll();
        GetPlayedWorld().SetFolder(u"");
    }
    StreamClient& Join(const std::u16string& name)
    {
        clients.push_back(std::make_unique<StreamClient>(host->port, name, 2, counter));
        StreamClient& client = *clients.back();
        EXPECT_TRUE(client.started);
        EXPECT_TRUE(WaitUntil([&] { return client.side.world.LocalClient() != nullptr; }));
        return client;
    }
    // The main thread's share of every side: drawing, which late-ticks the chunks.
    void Pump()
    {
        host->side.world.Render();
        for (auto& client : clients) {
            client->side.world.Render();
        }
    }
    bool PumpUntil(const std::function<bool()>& condition)
    {
        return WaitUntil([&] {
            Pump();
            return condition();
        });
    }
    static CWorldChunk* Loaded(CWorld& world, int x, int z)
    {
        CWorldChunk* pFound = nullptr;
        world.ChunkMap().VisitChunk({x, 0, z}, [&](CWorldChunk& chunk) {
            pFound = &chunk;
            return true;
        });
        return pFound;
    }
    static bool Meshed(CWorld& world, int x, int z)
    {
        CWorldChunk* chunk = Loaded(world, x, z);
        return chunk != nullptr && chunk->m_physics.m_state.load() == Physics::kStateLive;
    }
    // The highest solid block of a column.
    static int TopOf(CWorldChunk& chunk, int x, int z)
    {
        for (int y = 255; y > 0; --y) {
            const uint16_t id = chunk.m_physics.ReadCell(MakeCellIndex(x, y, z)).m_blockId;
            if (id != 0 && id != Actors::Water && id != Actors::TallGrass && id != Actors::Leaves) {
                return y;
            }
        }
        return 0;
    }

    CFrameClock::CounterFn counter = nullptr;
    LoaderScope loader;
    TestSupport::CTempFolder folder;
    std::unique_ptr<StreamHost> host;
    std::vector<std::unique_ptr<StreamClient>> clients;
};

TEST_F(WorldStreaming, AClientGetsAndMeshesTheChunksAroundItsPlayerWithTheHostsCells)
{
    // The host's own first burst is done before the client's is counted (both share the process's loader).
    App::CGameLoader& pool = App::CGameLoader::Get();
    ASSERT_TRUE(PumpUntil([&] { return pool.m_pending.load() == 0; }));
    StreamClient& client = Join(u"ann");
    CWorld& world = client.side.world;
    // The client's chunks wait for the host's data without a job; the loading counts those waits.
    ASSERT_TRUE(WaitUntil([&] { return pool.m_counting.load() == 0; }));
    EXPECT_GT(pool.m_total.load(), 0);
    // A pawn at (8, 8) centres on chunk (1, 1); the client meshes the 4 x 4 chunks from (-1, -1).
    ASSERT_TRUE(PumpUntil([&] {
        for (int x = -1; x <= 2; ++x) {
            for (int z = -1; z <= 2; ++z) {
                if (!Meshed(world, x, z)) {
                    return false;
                }
            }
        }
        return true;
    }));
    CWorldChunk* mine = Loaded(world, 0, 0);
    CWorldChunk* theirs = Loaded(host->side.world, 0, 0);
    ASSERT_NE(theirs, nullptr);
    int differing = 0;
    for (uint32_t cell = 0; cell < static_cast<uint32_t>(kChunkCells); ++cell) {
        differing += mine->m_physics.ReadCell(cell).m_blockId != theirs->m_physics.ReadCell(cell).m_blockId ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(TopOf(*mine, 8, 8), 0);
    EXPECT_TRUE(PumpUntil([&] { return pool.LoadingPercent() == 100.0f; }));
}

// A client's break of the topmost block of column (5, 6) of chunk (0, 0), sent by the test as her laser would.
class BlockBreaks : public WorldStreaming {
protected:
    // Once the host's chunk is live: the cell, what it holds and the break of it.
    void AimAtTopBlock()
    {
        hostChunk = Loaded(host->side.world, 0, 0);
        ASSERT_NE(hostChunk, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return hostChunk->m_physics.m_state.load() == Physics::kStateLive; }));
        const int y = TopOf(*hostChunk, 5, 6);
        ASSERT_GT(y, 0);
        cell = MakeCellIndex(5, y, 6);
        before = hostChunk->m_physics.ReadCell(cell);
        brk.m_oldId = before.m_blockId;
        brk.m_oldData = before.m_data;
        brk.m_newId = 0;
        brk.m_cell = {5.5f, static_cast<float>(y) + 0.5f, 6.5f};
    }
    uint16_t BlockOf(CWorld& world) const { return Loaded(world, 0, 0)->m_physics.ReadCell(cell).m_blockId; }

    CWorldChunk* hostChunk = nullptr;
    uint16_t cell = 0;
    BlockCell before;
    BlockBreakPacket brk;
};

TEST_F(BlockBreaks, ABlockBrokenOnAClientReachesTheHostAndTheOtherClients)
{
    StreamClient& ann = Join(u"ann");
    StreamClient& bob = Join(u"bob");
    ASSERT_TRUE(PumpUntil([&] { return Meshed(ann.side.world, 0, 0) && Meshed(bob.side.world, 0, 0); }));
    ASSERT_NO_FATAL_FAILURE(AimAtTopBlock());
    ann.client.Send(Network::kMsgBlockBreak, &brk, Network::kSendAll, -1);

    ASSERT_TRUE(PumpUntil([&] { return BlockOf(host->side.world) == 0; }));
    ASSERT_TRUE(PumpUntil([&] { return BlockOf(bob.side.world) == 0; }));
    // The breaker is acknowledged, not told to apply its own change again.
    EXPECT_EQ(BlockOf(ann.side.world), before.m_blockId);
}

TEST_F(BlockBreaks, ALateBreakOfABrokenCellIsRefusedWithTheCellAsTheHostHoldsIt)
{
    StreamClient& ann = Join(u"ann");
    ASSERT_TRUE(PumpUntil([&] { return Meshed(ann.side.world, 0, 0); }));
    ASSERT_NO_FATAL_FAILURE(AimAtTopBlock());
    ann.client.Send(Network::kMsgBlockBreak, &brk, Network::kSendAll, -1);
    ASSERT_TRUE(PumpUntil([&] { return BlockOf(host->side.world) == 0; }));
    ASSERT_EQ(BlockOf(ann.side.world), before.m_blockId) << "the test sent it, not her laser";

    // The same break again, naming the block she still sees there, is refused: she is to restore air, not it.
    host->side.link.m_approve.store(false);
    ann.client.Send(Network::kMsgBlockBreak, &brk, Network::kSendAll, -1);
    EXPECT_TRUE(PumpUntil([&] { return BlockOf(ann.side.world) == 0; }));
    EXPECT_EQ(BlockOf(host->side.world), 0);
}

TEST_F(WorldStreaming, APlacementOutOfReachOfTheHostsPawnIsRefused)
{
    StreamClient& ann = Join(u"ann");
    ASSERT_TRUE(PumpUntil([&] { return Meshed(ann.side.world, 0, 0); }));
    CWorldChunk* hostChunk = Loaded(host->side.world, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return hostChunk->m_physics.m_state.load() == Physics::kStateLive; }));
    // The host holds ann's pawn at (8, 70, 8); a cell high above it is far out of reach.
    BlockPlacePacket place;
    place.m_newId = Actors::Stone;
    place.m_data = 0x20;
    place.m_itemBarSlot = 3;
    place.m_cell = {8.5f, 200.5f, 8.5f};
    ann.client.Send(Network::kMsgBlockPlace, &place, Network::kSendAll, -1);
    // The refusal comes back and gives the block back to the slot.
    ASSERT_TRUE(PumpUntil([&] {
        std::scoped_lock lock(ann.side.link.m_lock);
        return !ann.side.link.m_returned.empty();
    }));
    EXPECT_EQ(ann.side.link.m_returned.front(), (std::pair<uint8_t, uint16_t>{3, Actors::Stone}));
    EXPECT_EQ(hostChunk->m_physics.ReadCell(MakeCellIndex(8, 200, 8)).m_blockId, 0);
}

TEST_F(WorldStreaming, AHostileChunkRequestIsRefusedAndAllocatesNothing)
{
    StreamClient& ann = Join(u"ann");
    ASSERT_TRUE(PumpUntil([&] { return Meshed(ann.side.world, 0, 0); }));
    const int32_t playerId = ann.client.GetPlayerId();
    const uint64_t before = host->side.world.ChunkMap().ChunkCount();

    // Thousands of far keys, each asking for data, then one near key as a marker.
    constexpr uint32_t kFar = 4000;
    std::vector<uint8_t> entries((kFar + 1) * ChunkRequestPacket::kEntrySize);
    for (uint32_t i = 0; i <= kFar; ++i) {
        const bool marker = i == kFar;
        Network::CWireWriter(entries.data() + i * ChunkRequestPacket::kEntrySize)
            .U8(1)
            .U8(2)
            .Key(marker ? Math::VectorInt3{12, 0, 12} : Math::VectorInt3{100000 + static_cast<int32_t>(i), 0, -50000});
    }
    ASSERT_EQ(Loaded(host->side.world, 12, 12), nullptr);
    ChunkRequestPacket request;
    request.m_playerId = playerId;
    request.m_count = kFar + 1;
    request.m_entries = entries;
    ann.client.Send(Network::kMsgChunkRequest, &request, Network::kSendAll, -1);
    // A ping far from the player keeps nothing alive and makes nothing.
    ChunkPingPacket ping;
    ping.m_centre = {-30000, 0, 30000};
    ping.m_radius = 64;
    ann.client.Send(Network::kMsgChunkPing, &ping, Network::kSendAll, -1);

    ASSERT_TRUE(PumpUntil([&] { return Loaded(host->side.world, 12, 12) != nullptr; }));
    EXPECT_EQ(Loaded(host->side.world, 100000, -50000), nullptr);
    EXPECT_EQ(Loaded(host->side.world, -30000, 30000), nullptr);
    EXPECT_LE(host->side.world.ChunkMap().ChunkCount(), before + 1);
    // The player is still connected.
    EXPECT_TRUE(ann.client.CheckConnection());
}

// The network clocks of a test that waits for idle chunks to unload: the steady clock until Hurry, g_hurryFactor
// times faster from then on (forty: the 30 seconds after which an idle chunk unloads pass in under one).
std::atomic<int64_t> g_hurriedFrom{0};
std::atomic<int64_t> g_hurryFactor{40};

int64_t HurriedCounter()
{
    const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    const int64_t from = g_hurriedFrom.load();
    return from == 0 ? now : from + (now - from) * g_hurryFactor.load();
}

void Hurry() { g_hurriedFrom.store(std::chrono::steady_clock::now().time_since_epoch().count()); }

// The seconds the hurried clock has counted since Hurry.
double HurriedSeconds()
{
    const std::chrono::steady_clock::duration since(HurriedCounter() - g_hurriedFrom.load());
    return std::chrono::duration<double>(since).count();
}

class HostChunkLifetime : public WorldStreaming {
protected:
    HostChunkLifetime()
    {
        g_hurriedFrom.store(0);
        counter = &HurriedCounter;
    }
    // The host's chunks whose x lies in [from, to].
    int HostChunksBetween(int from, int to)
    {
        int count = 0;
        host->side.world.ChunkMap().ForEachChunk([&](CWorldChunk& chunk) {
            count += chunk.m_key.x >= from && chunk.m_key.x <= to ? 1 : 0;
        });
        return count;
    }
};

TEST_F(HostChunkLifetime, TheChunksAPlayerWalkedPastUnloadOnTheHost)
{
    StreamClient& ann = Join(u"ann");
    ASSERT_TRUE(PumpUntil([&] { return Meshed(ann.side.world, 0, 0); }));
    const auto annId = static_cast<uint32_t>(ann.client.GetPlayerId());
    // Ann walks 30 chunks east, one chunk at a time, waiting each time for her chunks there.
    for (int x = 1; x <= 30; ++x) {
        const float at = static_cast<float>(x * 16 + 8);
        ann.side.link.Local()->MoveTo(at, 70.0f, 8.0f);
        host->side.link.Pawn(annId)->MoveTo(at, 70.0f, 8.0f);
        ASSERT_TRUE(PumpUntil([&] { return Meshed(ann.side.world, x, 0); })) << "at chunk " << x;
    }
    ASSERT_GT(HostChunksBetween(10, 20), 0);
    // The host keeps its own square around (0, 0) and ann's around (30, 0); what lies between is nobody's.
    Hurry();
    EXPECT_TRUE(PumpUntil([&] { return HostChunksBetween(10, 20) == 0; })) << HostChunksBetween(10, 20);
}

TEST_F(HostChunkLifetime, TheChunksAroundAPlayerStayLoadedOnTheHostWhileNothingElseKeepsThemAlive)
{
    StreamClient& ann = Join(u"ann");
    ASSERT_TRUE(PumpUntil([&] { return Meshed(ann.side.world, 0, 0); }));
    const auto annId = static_cast<uint32_t>(ann.client.GetPlayerId());
    // The host's pawn of ann goes 30 chunks east while her client stays at the start: her keep-alives name the
    // start, so nothing she sends keeps the chunks around her pawn on the host loaded; as with a client that stops
    // sending them, only the host's own grid of her can.
    host->side.link.Pawn(annId)->MoveTo(30.0f * 16.0f, 70.0f, 8.0f);
    const std::shared_ptr<CWorldClient> grid = host->side.world.FindWorldClient(annId);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return grid->Centre().x == 30; }));
    Hurry();
    // Long past an idle chunk's 30 seconds, and long enough for those nobody holds to have gone.
    ASSERT_TRUE(PumpUntil([&] { return HostChunksBetween(10, 26) == 0 && HurriedSeconds() > 50.0; }));
    const int n = static_cast<int>(grid->RingSize());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const Math::VectorInt3 key = grid->KeyAt(i, j);
            CWorldChunk* held = grid->ChunkAt(i, j);
            ASSERT_NE(held, nullptr) << "cell " << i << ", " << j;
            EXPECT_EQ(held, Loaded(host->side.world, key.x, key.z)) << "chunk " << key.x << ", " << key.z;
        }
    }
}

// A client whose chunks stopped waiting for the host's data while the player stands still.
class GivenUpChunks : public WorldStreaming {
protected:
    // Slower than the unload tests: the grid's keep-alive, on the client's own thread, must come round within an
    // idle chunk's 30 seconds, and a slow build (the sanitizers) stretches a pass of that thread past a second.
    GivenUpChunks()
    {
        g_hurriedFrom.store(0);
        g_hurryFactor.store(10);
        counter = &HurriedCounter;
    }
    ~GivenUpChunks() override { g_hurryFactor.store(40); }
};

TEST_F(GivenUpChunks, AChunkInAStillPlayersGridAsksAgainAfterGivingUpAndIsDrawn)
{
    StreamClient& ann = Join(u"ann");
    ASSERT_TRUE(PumpUntil([&] { return Meshed(ann.side.world, 0, 0); }));
    const auto annId = static_cast<uint32_t>(ann.client.GetPlayerId());
    // Ann respawns 30 chunks east while the host still holds her pawn at the start: it refuses her requests there as
    // outside her view, and her chunks there ask until they give up.
    const float far[3] = {30.0f * 16.0f + 8.0f, 70.0f, 8.0f};
    ann.side.link.Local()->MoveTo(far[0], far[1], far[2]);
    ann.side.world.LocalClient()->RecentreAt(far, nullptr);
    Hurry();
    // A chunk of her grid goes back to no stage only when its wait gives up.
    ASSERT_TRUE(PumpUntil([&] {
        CWorldChunk* chunk = Loaded(ann.side.world, 30, 0);
        return chunk != nullptr && chunk->Stage() == kStageNone;
    }));
    // The host catches up with her; she stands still, so no scroll of her grid asks for the chunk again.
    host->side.link.Pawn(annId)->MoveTo(far[0], far[1], far[2]);
    EXPECT_TRUE(PumpUntil([&] { return Meshed(ann.side.world, 30, 0); })) << "the chunk never asked again";
}

}  // namespace
