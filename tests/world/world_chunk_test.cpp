#include <gtest/gtest.h>

#include "graphics/mesh_data.h"
#include "network/block_records.h"
#include "network/wire_bytes.h"
#include "world/chunk_simulation.h"
#include "world/chunk_coding.h"
#include "world/chunk_persistence.h"
#include "world/world_fixture.h"

namespace {

using namespace Multiverse;
using WorldTest::TestWorld;
using WorldTest::MarkDone;
using WorldTest::WaitUntil;

bool JobsSettled(CWorldChunk& chunk)
{
    return !chunk.StageSlot(0).IsBusy() && !chunk.StageSlot(1).IsBusy();
}

TEST(WorldChunk, HostStagesAdvanceOneAtATime)
{
    TestWorld t;
    CWorldChunk* chunk = t.world.ChunkMap().GetOrCreateChunk({0, 0, 0}, -1, nullptr, CChunkMap::kCreate);
    const int32_t meshedBefore = kMeshedChunkCount.load();

    chunk->Touch(-1);
    chunk->Touch(kStageMesh);
    EXPECT_EQ(chunk->Stage(), kStageNone);
    EXPECT_FALSE(chunk->StageSlot(0).IsValid());

    chunk->Touch(kStageGenerate);
    ASSERT_TRUE(WaitUntil([&] { return chunk->m_physics.m_state.load() == Physics::kStateGenerated; }));
    chunk->Touch(kStageMesh);
    EXPECT_EQ(chunk->Stage(), kStageGenerate);

    chunk->Touch(kStageDecorate);
    ASSERT_TRUE(WaitUntil([&] { return chunk->m_physics.m_state.load() == Physics::kStateDecorated; }));
    chunk->Touch(kStageMesh);
    ASSERT_TRUE(WaitUntil([&] { return chunk->m_physics.m_state.load() == Physics::kStateLive; }));
    EXPECT_EQ(kMeshedChunkCount.load(), meshedBefore + 1);
    chunk->Touch(kStageMesh);
    EXPECT_EQ(kMeshedChunkCount.load(), meshedBefore + 1);

    // Touching the decoration stage again links the neighbours that came since.
    CWorldChunk* east = t.world.ChunkMap().GetOrCreateChunk({1, 0, 0}, -1, nullptr, CChunkMap::kCreate);
    EXPECT_EQ(chunk->m_physics.m_neighbours[Physics::NeighbourPosX], nullptr);
    chunk->Touch(kStageDecorate);
    ASSERT_TRUE(WaitUntil([&] { return chunk->m_physics.m_neighbours[Physics::NeighbourPosX] == &east->m_physics; }));
    EXPECT_EQ(chunk->Stage(), kStageMesh);
}

TEST(WorldChunk, UnloadsThirtySecondsAfterItsWorkEndsUnlessTouched)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    CWorldChunk* left = map.GetOrCreateChunk({0, 0, 0}, kStageGenerate, nullptr, CChunkMap::kCreate);
    CWorldChunk* kept = map.GetOrCreateChunk({3, 0, 0}, kStageGenerate, nullptr, CChunkMap::kCreate);
    ASSERT_TRUE(t.TickUntil([&] { return JobsSettled(*left) && JobsSettled(*kept); }));
    for (int i = 0; i < 2; ++i) {
        kept->Touch(-1);
        t.Tick(14.0f);
    }
    EXPECT_EQ(map.ChunkCount(), 2u);
    kept->Touch(-1);
    t.Tick(14.0f);
    EXPECT_EQ(map.ChunkCount(), 1u);
    EXPECT_NE(map.GetOrCreateChunk({3, 0, 0}, -1, nullptr, CChunkMap::kFind), nullptr);
}

TEST(WorldChunk, AChunkReadFromItsFileIdlesAtTheGenerationStage)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    CWorldChunk* chunk = map.GetOrCreateChunk({2, 0, 2}, kStageGenerate, nullptr, CChunkMap::kCreate);
    chunk->Touch(kStageDecorate);
    chunk->Touch(kStageMesh);
    ASSERT_TRUE(WaitUntil([&] { return chunk->m_physics.m_state.load() == Physics::kStateLive; }));
    ASSERT_TRUE(map.RemoveChunk({2, 0, 2}));
    map.ReleasePending();  // saves it: the file records state 1

    chunk = map.GetOrCreateChunk({2, 0, 2}, kStageGenerate, nullptr, CChunkMap::kCreate);
    ASSERT_TRUE(t.TickUntil([&] { return JobsSettled(*chunk); }));
    EXPECT_EQ(chunk->m_physics.m_state.load(), Physics::kStateDecorated);
    for (int i = 0; i < 4 && map.ChunkCount() != 0; ++i) {
        t.Tick(10.0f);
    }
    EXPECT_EQ(map.ChunkCount(), 0u);
}

// The network pass looks at a chunk only while it has something to do: a request to answer, a drop to move, a job
// in flight, and when its idle time runs out or its random tick is due. A keep-alive alone wakes nothing.
TEST(WorldChunk, APassTicksOnlyTheChunksThatHaveSomethingToDo)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    std::vector<CWorldChunk*> chunks;
    for (int x = 0; x < 3; ++x) {
        chunks.push_back(map.GetOrCreateChunk({x, 0, 0}, kStageGenerate, nullptr, CChunkMap::kCreate));
        chunks.back()->Touch(kStageDecorate);
    }
    CWorldChunk* chunk = chunks[1];
    chunk->Touch(kStageMesh);
    ASSERT_TRUE(t.TickUntil([&] { return map.TickedChunkCount() == 0; }, 0.05f));  // time for its first fluid pass
    EXPECT_EQ(chunk->m_physics.m_state.load(), Physics::kStateLive);

    chunk->Touch(-1);
    t.Tick();
    EXPECT_EQ(map.TickedChunkCount(), 0u);
    EXPECT_TRUE(t.world.LastNetworkTickIdle());  // the host's network thread may pause longer now

    chunk->m_persistence->EncodeBlocks();
    chunk->QueueSend(5, 1);
    t.Tick();
    EXPECT_FALSE(t.world.LastNetworkTickIdle());
    EXPECT_EQ(t.server.Sent(Network::kMsgChunkData).size(), 1u);
    EXPECT_EQ(map.TickedChunkCount(), 0u);
    BlockChange change;
    change.m_requester = -1;
    change.m_flags = BlockChange::kSilent;
    change.m_position[0] = 20.5f;
    change.m_position[1] = 250.5f;
    change.m_position[2] = 3.5f;
    t.world.PushBlockChange(change);
    t.Tick();
    EXPECT_FALSE(t.world.LastNetworkTickIdle());

    Actors::CItemDrops::SpawnRequest request;
    request.m_itemId = Actors::Dirt;
    request.m_count = 1;
    request.m_cell = MakeCellIndex(3, 200, 3);
    request.m_position[0] = 19.5f;
    request.m_position[1] = 200.5f;
    request.m_position[2] = 3.5f;
    const Actors::CItemDrops::Key key = chunk->m_physics.m_itemDrops.Create(request).m_key;
    t.Tick(0.01f);
    EXPECT_EQ(map.TickedChunkCount(), 1u);
    const float fallen = [&] {
        float y = 0.0f;
        chunk->m_physics.m_itemDrops.ForEach([&](const Actors::CItemDrops::Key&, const Actors::CItemDrops::Data& data) {
            y = data.m_y;
            return true;
        });
        return y;
    }();
    EXPECT_LT(fallen, 200.5f);  // the pass moved it
    // Once the drop's arrival has been seen, a moving drop alone leaves the pass idle: it moves by the pass's time,
    // so the idle host's longer pause does not stop it.
    t.Tick(0.01f);
    EXPECT_EQ(map.TickedChunkCount(), 1u);
    EXPECT_TRUE(t.world.LastNetworkTickIdle());
    Actors::CItemDrops::Data taken;
    ASSERT_TRUE(chunk->m_physics.m_itemDrops.Take(key, taken));
    t.Tick();
    EXPECT_EQ(map.TickedChunkCount(), 0u);

    // Water to move: the chunk is left alone while its fluid timer runs, and its fluid job comes when it is due.
    // (No random tick in the way: it holds fluid flow back while it runs.)
    for (CAsyncTask<void>* task : {&chunk->m_fluidTask, &chunk->m_randomTickTask}) {
        ASSERT_TRUE(WaitUntil([&] { return !task->m_future.valid() || task->Poll() != CAsyncTask<void>::kPending; }));
    }
    chunk->m_randomTickTimer = 0.0f;
    chunk->m_fluidTask.Reset();
    chunk->m_fluidTimer = 0.0f;
    chunk->SetFluidPending();
    t.Tick();
    for (int i = 0; i < 2; ++i) {
        t.Tick(0.1f);
        EXPECT_EQ(map.TickedChunkCount(), 0u);
        EXPECT_FALSE(chunk->m_fluidTask.m_future.valid()) << "after " << 0.1f * (i + 1) << " s";
    }
    t.Tick(0.1f);
    EXPECT_TRUE(chunk->m_fluidTask.m_future.valid());
    ASSERT_TRUE(t.TickUntil([&] { return map.TickedChunkCount() == 0; }));

    // Left quiet, the meshed chunk still gets its random tick when its timer runs out, and not before.
    chunk->m_randomTickTask.Reset();
    chunk->m_randomTickTimer = 0.0f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(chunk->m_randomTickTask.m_future.valid()) << "after " << 10 * i << " s";
        for (CWorldChunk* each : chunks) {
            each->Touch(-1);
        }
        t.Tick(10.0f);
    }
    EXPECT_TRUE(chunk->m_randomTickTask.m_future.valid());
    EXPECT_EQ(map.ChunkCount(), 3u);
}

int64_t HeldMeshBytes(const CWorldChunk& chunk)
{
    int64_t bytes = 0;
    for (uint8_t buffer = 0; buffer < 2; ++buffer) {
        for (const Graphics::CMeshData* pMesh : {chunk.SolidMesh(buffer), chunk.LiquidMesh(buffer)}) {
            bytes += pMesh != nullptr ? int64_t{pMesh->m_vertexBytes} + pMesh->m_indexBytes : 0;
        }
    }
    return bytes;
}

// The count of chunk-mesh bytes is what the soak run weighs the host's memory against: it must follow the meshes a
// chunk holds, and go back when a rebuild or an unload retires them.
TEST(WorldChunk, MeshBytesFollowTheMeshesHeldThroughRebuildAndUnload)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    const int64_t before = kChunkMeshBytes.load();
    CWorldChunk* chunk = map.GetOrCreateChunk({0, 0, 0}, kStageGenerate, nullptr, CChunkMap::kCreate);
    chunk->Touch(kStageDecorate);
    chunk->Touch(kStageMesh);
    const auto settled = [&] {
        return chunk->m_physics.m_state.load() == Physics::kStateLive && JobsSettled(*chunk) &&
               chunk->SolidMesh(chunk->CurrentSolidBuffer()) != nullptr &&
               chunk->LiquidMesh(chunk->CurrentLiquidBuffer()) != nullptr;
    };
    ASSERT_TRUE(t.TickUntil(settled));
    ASSERT_TRUE(t.TickUntil([&] { return kChunkMeshBytes.load() == before + HeldMeshBytes(*chunk); }));
    EXPECT_GT(HeldMeshBytes(*chunk), 0);

    // A rebuild retires the mesh it replaces.
    for (int i = 0; i < 3; ++i) {
        chunk->RequestSolidRemesh();
        ASSERT_TRUE(t.TickUntil([&] { return kChunkMeshBytes.load() == before + HeldMeshBytes(*chunk); }));
    }

    ASSERT_TRUE(map.RemoveChunk({0, 0, 0}));
    map.ReleasePending();
    EXPECT_EQ(kChunkMeshBytes.load(), before);
}

TEST(WorldChunk, OnlyOneChunkAnswersChunkRequestsPerTick)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    CWorldChunk* first = map.GetOrCreateChunk({0, 0, 0}, kStageGenerate, nullptr, CChunkMap::kCreate);
    CWorldChunk* second = map.GetOrCreateChunk({1, 0, 0}, kStageGenerate, nullptr, CChunkMap::kCreate);
    first->Touch(kStageDecorate);
    second->Touch(kStageDecorate);
    ASSERT_TRUE(t.TickUntil([&] { return first->StageSlot(1).IsDone() && second->StageSlot(1).IsDone(); }));
    // Coded data current on both, so each can answer in the first tick it is asked.
    first->m_persistence->EncodeBlocks();
    second->m_persistence->EncodeBlocks();
    first->QueueSend(5, 1);
    first->QueueSend(6, 1);
    second->QueueSend(7, 1);
    ASSERT_TRUE(t.TickUntil([&] { return !t.server.Sent(Network::kMsgChunkData).empty(); }));
    // The newest chunk is walked first; the other answers on a later tick, all of its requests at once.
    std::vector<WorldTest::SentMessage> sent = t.server.Sent(Network::kMsgChunkData);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, 7);
    ASSERT_TRUE(t.TickUntil([&] { return t.server.Sent(Network::kMsgChunkData).size() == 3; }));
    sent = t.server.Sent(Network::kMsgChunkData);
    for (const WorldTest::SentMessage& message : sent) {
        ChunkDataPacket packet;
        ASSERT_TRUE(packet.Read(message.body));
        EXPECT_EQ(packet.m_chunk, (Math::VectorInt3{message.target == 7 ? 1 : 0, 0, 0}));
        EXPECT_EQ(message.mode, Network::kSendTarget);
        std::vector<uint32_t> words(packet.m_blocks.size() / 4);
        for (size_t i = 0; i < words.size(); ++i) {
            words[i] = Network::GetU32(packet.m_blocks.data() + i * 4);
        }
        EXPECT_TRUE(CChunkCoding::IsWholeChunk(words));
    }
    EXPECT_EQ(sent[1].target + sent[2].target, 11);
}

// Every client that asks a host for a decorated chunk touches its decoration stage. The chunk answers only once
// its stage-1 job is done, so a pile of link jobs for it, queued on the one worker that runs them, would hold its
// answer back for every requester: one queued link covers them all.
TEST(WorldChunk, RepeatedDecorationTouchesQueueOneLinkAndTheChunkStillAnswers)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    CWorldChunk* chunk = map.GetOrCreateChunk({0, 0, 0}, kStageGenerate, nullptr, CChunkMap::kCreate);
    chunk->Touch(kStageDecorate);
    chunk->Touch(kStageMesh);
    ASSERT_TRUE(t.TickUntil([&] {
        return chunk->m_physics.m_state.load() == Physics::kStateLive && chunk->StageSlot(1).IsDone();
    }));

    // Hold the link worker so the touches' link jobs queue and none begins.
    App::CGameLoader& loader = App::CGameLoader::Get();
    struct Gate {
        std::promise<void> promise;
        bool open = false;
        void Open()
        {
            if (!open) {
                open = true;
                promise.set_value();
            }
        }
        ~Gate() { Open(); }  // a failed check must not leave the worker held
    } gate;
    std::shared_future<void> opened = gate.promise.get_future().share();
    std::atomic<bool> holding{false};
    std::future<void> holder = loader.SubmitPriorityJob(1, [&holding, opened](Graphics::CGraphicsBuilder*) {
        holding.store(true);
        opened.wait();
    });
    ASSERT_TRUE(WaitUntil([&] { return holding.load(); }));

    for (int requester = 0; requester < 8; ++requester) {
        chunk->Touch(kStageDecorate);
    }
    EXPECT_EQ(loader.m_pool.Pending(1), 2u);  // the holder and one link
    EXPECT_EQ(chunk->Stage(), kStageMesh);

    // A neighbour that comes while the link waits is linked by it.
    CWorldChunk* east = map.GetOrCreateChunk({1, 0, 0}, -1, nullptr, CChunkMap::kCreate);
    chunk->Touch(kStageDecorate);
    EXPECT_EQ(loader.m_pool.Pending(1), 2u);
    gate.Open();
    ASSERT_TRUE(t.TickUntil([&] { return chunk->StageSlot(1).IsDone(); }));
    EXPECT_EQ(chunk->m_physics.m_neighbours[Physics::NeighbourPosX], &east->m_physics);
    EXPECT_EQ(chunk->m_physics.m_state.load(), Physics::kStateLive);

    // Once that link has run, the next touch links again, and the chunk answers.
    chunk->Touch(kStageDecorate);
    EXPECT_FALSE(chunk->StageSlot(1).IsDone());
    ASSERT_TRUE(t.TickUntil([&] { return chunk->StageSlot(1).IsDone(); }));
    chunk->m_persistence->EncodeBlocks();
    chunk->QueueSend(5, 1);
    ASSERT_TRUE(t.TickUntil([&] { return !t.server.Sent(Network::kMsgChunkData).empty(); }));
    EXPECT_EQ(t.server.Sent(Network::kMsgChunkData)[0].target, 5);
}

TEST(WorldChunk, TracksAPawnWithinTwoBlocksOfItsColumns)
{
    TestWorld t;
    CWorldChunk* chunk = t.world.ChunkMap().GetOrCreateChunk({1, 0, 1}, -1, nullptr, CChunkMap::kCreate);
    auto pawn = std::make_shared<WorldTest::CTestPawn>(7, false, 0.0f, 0.0f, 0.0f);
    const struct {
        float x;
        float z;
        bool tracked;
    } cases[] = {{16.0f + 18.0f, 20.0f, true}, {16.0f + 18.01f, 20.0f, false}, {14.0f, 20.0f, true},
                 {13.99f, 20.0f, false},       {20.0f, 34.0f, true},           {20.0f, 34.01f, false}};
    for (const auto& c : cases) {
        const float position[3] = {c.x, 70.0f, c.z};
        EXPECT_EQ(chunk->TrackPawn(position, pawn), c.tracked) << c.x << ", " << c.z;
        EXPECT_EQ(chunk->m_pawns.Contains(7), c.tracked);
    }
}

TEST(WorldChunk, ARemeshAskedWhileBothBuffersBuildIsMadeByLateTick)
{
    TestWorld t;
    CWorldChunk* chunk = t.world.ChunkMap().GetOrCreateChunk({0, 0, 0}, kStageGenerate, nullptr, CChunkMap::kCreate);
    chunk->Touch(kStageDecorate);
    chunk->Touch(kStageMesh);
    ASSERT_TRUE(t.TickUntil([&] { return chunk->m_solidSlots[0].IsDone() && chunk->m_liquidSlots[0].IsDone(); }));
    // With the pool stopped, a rebuild stays queued and both buffers count as busy.
    App::CGameLoader::Get().LeaveGame();
    EXPECT_TRUE(chunk->RequestSolidRemesh());
    EXPECT_FALSE(chunk->RequestSolidRemesh());
    EXPECT_EQ(chunk->m_solidDirty, 1);
    chunk->LateTick();
    EXPECT_EQ(chunk->m_solidDirty, 1);
    // The queued build runs once the pool runs again; after the swap, LateTick makes the rebuild asked for.
    App::CGameLoader::Get().EnterGame();
    ASSERT_TRUE(t.TickUntil([&] { return chunk->CurrentSolidBuffer() == 1; }));
    // The mesh that was drawn before the swap is handed to deferred destruction at once.
    EXPECT_NE(chunk->SolidMesh(1), nullptr);
    EXPECT_EQ(chunk->SolidMesh(0), nullptr);
    chunk->LateTick();
    EXPECT_EQ(chunk->m_solidDirty, 0);
    ASSERT_TRUE(t.TickUntil([&] { return chunk->CurrentSolidBuffer() == 0; }));
    EXPECT_NE(chunk->SolidMesh(0), nullptr);
    EXPECT_EQ(chunk->SolidMesh(1), nullptr);
}

// A packet that carries these cells as chunk data.
struct CodedCells {
    explicit CodedCells(const std::vector<BlockCell>& cells)
    {
        coding.Reset();
        for (const BlockCell& cell : cells) {
            coding.EncodeCell(cell);
        }
        coding.Flush();
        bytes.resize(coding.m_words.size() * 4);
        for (size_t i = 0; i < coding.m_words.size(); ++i) {
            Network::PutU32(bytes.data() + i * 4, coding.m_words[i]);
        }
        packet.m_blockBytes = static_cast<uint32_t>(bytes.size());
        packet.m_blocks = bytes;
    }
    CChunkCoding coding;
    std::vector<uint8_t> bytes;
    ChunkDataPacket packet;
};

TEST(WorldChunk, AClientChunkLinksAndMeshesOnlyOnceItsDataIsIn)
{
    TestWorld t(false);
    CWorldChunk* chunk = t.world.AcquireChunk({0, 0, 0}, kStageMesh, true);
    EXPECT_EQ(chunk->Stage(), kStageGenerate);
    chunk->Relink();
    chunk->RequestMesh();
    t.Tick();
    // No job runs for a chunk without data: the pool stays free and the chunk stays empty.
    EXPECT_FALSE(chunk->StageSlot(1).IsValid());
    EXPECT_EQ(chunk->m_physics.m_state.load(), Physics::kStateNotLoaded);

    std::vector<BlockCell> cells(kChunkCells);
    cells[MakeCellIndex(3, 40, 3)] = BlockCell{0, 0x20, Actors::Stone};
    CodedCells coded(cells);
    coded.packet.m_chunk = {0, 0, 0};
    t.world.LoadChunkData(coded.packet);
    ASSERT_TRUE(t.TickUntil([&] { return chunk->m_physics.m_state.load() == Physics::kStateLive; }));
    EXPECT_EQ(chunk->m_physics.ReadCell(MakeCellIndex(3, 40, 3)).m_blockId, Actors::Stone);
    // Data for a chunk that has its data already changes nothing.
    cells[MakeCellIndex(3, 40, 3)] = BlockCell{};
    CodedCells second(cells);
    second.packet.m_chunk = {0, 0, 0};
    t.world.LoadChunkData(second.packet);
    t.Tick();
    EXPECT_EQ(chunk->m_physics.ReadCell(MakeCellIndex(3, 40, 3)).m_blockId, Actors::Stone);
}

TEST(WorldChunk, AnUnansweredClientChunkAsksAgainThenStopsWaiting)
{
    TestWorld t(false);
    CWorldChunk* chunk = t.world.AcquireChunk({4, 0, 4}, kStageMesh, true);
    chunk->Touch(kStageMesh);  // only the first touch starts work
    for (uint32_t i = 1; i < CWorldChunk::kDataRequestTries; ++i) {
        t.Tick(CWorldChunk::kDataRequestTimeout);
        EXPECT_EQ(chunk->DataRequestTries(), i);
        EXPECT_EQ(chunk->Stage(), kStageGenerate);
    }
    t.Tick(CWorldChunk::kDataRequestTimeout);
    EXPECT_EQ(chunk->Stage(), kStageNone);
    // Nothing holds it now: it idles out.
    for (int i = 0; i < 4 && t.world.ChunkMap().ChunkCount() != 0; ++i) {
        t.Tick(10.0f);
    }
    EXPECT_EQ(t.world.ChunkMap().ChunkCount(), 0u);
}

// The host's answer reaching a chunk after it stopped waiting fills the column; the next request for the chunk (a
// player respawning over it) then finds its wait over and draws it, instead of waiting for data it would refuse.
TEST(WorldChunk, DataThatCameAfterTheWaitGaveUpEndsTheNextWait)
{
    TestWorld t(false);
    CWorldChunk* chunk = t.world.AcquireChunk({4, 0, 4}, kStageMesh, true);
    chunk->Touch(kStageMesh);
    for (uint32_t i = 0; i < CWorldChunk::kDataRequestTries; ++i) {
        t.Tick(CWorldChunk::kDataRequestTimeout);
    }
    ASSERT_EQ(chunk->Stage(), kStageNone);

    std::vector<BlockCell> cells(kChunkCells);
    cells[MakeCellIndex(3, 40, 3)] = BlockCell{0, 0x20, Actors::Stone};
    CodedCells coded(cells);
    coded.packet.m_chunk = {4, 0, 4};
    t.world.LoadChunkData(coded.packet);
    ASSERT_TRUE(t.TickUntil([&] { return chunk->m_physics.m_state.load() != Physics::kStateNotLoaded; }));
    EXPECT_FALSE(chunk->StageSlot(0).IsDone());

    ASSERT_EQ(t.world.AcquireChunk({4, 0, 4}, kStageMesh, true), chunk);
    chunk->Relink();
    chunk->RequestMesh();
    ASSERT_TRUE(t.TickUntil([&] { return chunk->StageSlot(0).IsDone(); })) << "the wait for data never ends";
    ASSERT_TRUE(t.TickUntil([&] { return chunk->m_solidSlots[0].IsDone(); })) << "the chunk is never drawn";
}

// A live chunk with a stone floor at height 60 and a water source on it; its stages are not marked done, so it runs
// no simulation until a test marks them.
CWorldChunk* PoolOnAFloor(TestWorld& t, const Math::VectorInt3& key)
{
    CWorldChunk* chunk = t.world.ChunkMap().GetOrCreateChunk(key, -1, nullptr, CChunkMap::kCreate);
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            chunk->m_physics.StoreCell(MakeCellIndex(x, 60, z), BlockCell{0, 0x20, Actors::Stone});
        }
    }
    chunk->m_physics.StoreCell(MakeCellIndex(5, 61, 5), BlockCell{0, 15, Actors::Water});  // a source
    chunk->m_physics.m_state.store(Physics::kStateLive);
    chunk->m_physics.CopyBorderSnapshot();
    return chunk;
}

TEST(WorldChunk, TheHostsFluidFlowRunsAsAChunkJobAndGoesOutAsALiquidGroup)
{
    TestWorld t;
    CWorldChunk* chunk = PoolOnAFloor(t, {0, 0, 0});
    for (JobSlot* slot : {&chunk->StageSlot(0), &chunk->StageSlot(1)}) {
        MarkDone(*slot);
    }
    ASSERT_TRUE(t.TickUntil([&] { return !t.server.Sent(Network::kMsgLiquidPlaceGroup).empty(); }, 0.05f));
    const std::vector<WorldTest::SentMessage> sent = t.server.Sent(Network::kMsgLiquidPlaceGroup);
    LiquidPlaceGroupPacket groups;
    ASSERT_TRUE(groups.Read(sent.front().body));
    EXPECT_EQ(sent.front().mode, Network::kSendAll);
    ASSERT_GE(groups.m_groupCount, 1u);
    EXPECT_EQ(Network::GetI32(groups.m_groups.data() + 4), 0);
    EXPECT_GT(Network::GetU32(groups.m_groups.data() + 16), 0u);
    // The water has spread beside its source.
    EXPECT_EQ(chunk->m_physics.ReadCell(MakeCellIndex(6, 61, 5)).m_blockId, Actors::Water);

    // A client's copy of the chunk, given the group's cells, holds what the host sent.
    const uint32_t count = Network::GetU32(groups.m_groups.data() + 16);
    const std::span<const uint8_t> cells = groups.m_groups.subspan(LiquidPlaceGroupPacket::kGroupFixedSize,
                                                                   count * LiquidPlaceGroupPacket::kCellSize);
    CWorldChunk* replica = PoolOnAFloor(t, {4, 0, 0});
    ApplyLiquidCells(replica->m_physics, cells);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = cells.data() + i * LiquidPlaceGroupPacket::kCellSize;
        const BlockCell cell = replica->m_physics.ReadCell(Network::GetU32(record));
        EXPECT_EQ(cell.m_data, record[4]) << "cell " << Network::GetU32(record);
        EXPECT_EQ(cell.m_blockId, Network::GetU16(record + 5)) << "cell " << Network::GetU32(record);
    }
}

// Meshes are the same bytes whether the bordered snapshot was kept since the last build or handed back and filled
// again from the cells: here a pool that flowed out over a floor, whose snapshot the fluid flow kept up.
std::vector<uint8_t> MeshBytes(const Graphics::CMeshData* pMesh)
{
    if (pMesh == nullptr || pMesh->m_vertices == nullptr) {
        return {};
    }
    std::vector<uint8_t> bytes(pMesh->m_vertices, pMesh->m_vertices + pMesh->m_vertexBytes);
    bytes.insert(bytes.end(), pMesh->m_indices, pMesh->m_indices + pMesh->m_indexBytes);
    return bytes;
}

TEST(WorldChunk, AQuietChunkHandsBackItsSnapshotAndMeshesTheSameFromItsCellsAgain)
{
    TestWorld t;
    const int64_t filledBefore = Physics::kFilledSnapshots.load();
    CWorldChunk* chunk = PoolOnAFloor(t, {0, 0, 0});
    for (JobSlot* slot : {&chunk->StageSlot(0), &chunk->StageSlot(1)}) {
        MarkDone(*slot);
    }
    chunk->RequestMesh();
    const auto settled = [&] {
        chunk->Touch(-1);
        return t.world.ChunkMap().TickedChunkCount() == 0 && !chunk->m_physics.SnapshotFilled();
    };
    ASSERT_TRUE(t.TickUntil(settled, 0.05f));  // the water has stopped moving
    EXPECT_EQ(chunk->m_physics.ReadCell(MakeCellIndex(7, 61, 5)).m_blockId, Actors::Water);
    EXPECT_EQ(Physics::kFilledSnapshots.load(), filledBefore);
    const std::vector<uint8_t> liquid = MeshBytes(chunk->LiquidMesh(chunk->CurrentLiquidBuffer()));
    const std::vector<uint8_t> solid = MeshBytes(chunk->SolidMesh(chunk->CurrentSolidBuffer()));
    ASSERT_FALSE(liquid.empty());
    ASSERT_FALSE(solid.empty());

    // The liquid mesh alone, from a snapshot filled afresh; then both.
    chunk->RequestLiquidRemesh();
    ASSERT_TRUE(t.TickUntil(settled));
    EXPECT_EQ(MeshBytes(chunk->LiquidMesh(chunk->CurrentLiquidBuffer())), liquid);
    chunk->RequestSolidRemesh();
    ASSERT_TRUE(t.TickUntil(settled));
    EXPECT_EQ(MeshBytes(chunk->SolidMesh(chunk->CurrentSolidBuffer())), solid);
    EXPECT_EQ(MeshBytes(chunk->LiquidMesh(chunk->CurrentLiquidBuffer())), liquid);
    EXPECT_EQ(Physics::kFilledSnapshots.load(), filledBefore);
}

}  // namespace
