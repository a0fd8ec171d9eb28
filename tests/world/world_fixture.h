#pragma once
// A world with its job pool running, on a host or a client endpoint that is never connected: the host's sends are
// recorded instead, and the network clock is the test's own. Pawns are plain records.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/destroy_queue.h"
#include "network/vosk_client.h"
#include "network/vosk_server.h"
#include "support/temp_folder.h"
#include "world/chunk_fixture.h"
#include "world/game_loader.h"
#include "world/physical_world.h"
#include "world/played_world.h"
#include "world/world.h"
#include "world/world_chunk.h"

namespace WorldTest {

// Poll a condition every millisecond, for at most the limit (long: the sanitizers make the job pool slow).
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A job slot whose job has ended, as a finished stage leaves it (for chunks built by hand).
inline void MarkDone(Multiverse::JobSlot& slot)
{
    std::promise<void> done;
    done.set_value();
    slot.Assign(done.get_future());
    slot.Poll();
}

// The job pool runs for the scope.
struct LoaderScope {
    LoaderScope()
    {
        static const bool s_init = [] {
            App::CGameLoader::Get().Init();
            return true;
        }();
        (void)s_init;
        App::CGameLoader::Get().EnterGame();
    }
    ~LoaderScope() { App::CGameLoader::Get().LeaveGame(); }
};

struct SentMessage {
    uint32_t type = 0;
    int32_t mode = 0;
    int32_t target = 0;
    std::vector<uint8_t> body;
};

// A host endpoint that records what it is asked to send.
class CRecordingServer : public Network::CVoskServer {
public:
    void Send(uint32_t type, const Network::IPacketObj* pPacket, int32_t mode, int32_t target) override
    {
        SentMessage message{type, mode, target, {}};
        if (pPacket != nullptr) {
            message.body.resize(pPacket->GetSize());
            pPacket->Write(message.body.data());
        }
        std::scoped_lock lock(m_lock);
        m_sent.push_back(std::move(message));
    }
    std::vector<SentMessage> Sent(uint32_t type)
    {
        std::scoped_lock lock(m_lock);
        std::vector<SentMessage> out;
        for (const SentMessage& m : m_sent) {
            if (m.type == type) {
                out.push_back(m);
            }
        }
        return out;
    }
    void Clear()
    {
        std::scoped_lock lock(m_lock);
        m_sent.clear();
    }

private:
    std::mutex m_lock;
    std::vector<SentMessage> m_sent;
};

class CTestPawn : public Multiverse::IWorldPawn {
public:
    CTestPawn(uint32_t id, bool local, float x, float y, float z) : m_id(id), m_local(local), m_position{x, y, z} {}
    uint32_t GetObjectId() const override { return m_id; }
    bool IsLocal() const override { return m_local; }
    void ReadPosition(float out[3]) const override
    {
        std::scoped_lock lock(m_lock);
        out[0] = m_position[0];
        out[1] = m_position[1];
        out[2] = m_position[2];
    }
    Physics::ActorBox GetCollisionBox() const override
    {
        Physics::ActorBox box;
        ReadPosition(box.m_centre);
        box.m_halfExtents[0] = 0.375f;
        box.m_halfExtents[1] = 0.975f;
        box.m_halfExtents[2] = 0.375f;
        return box;
    }
    void WriteVitalsInputs(float signal, float influence) override
    {
        std::scoped_lock lock(m_lock);
        m_signal = signal;
        m_influence = influence;
        ++m_vitalsWrites;
    }
    void MoveTo(float x, float y, float z)
    {
        std::scoped_lock lock(m_lock);
        m_position[0] = x;
        m_position[1] = y;
        m_position[2] = z;
    }

    uint32_t m_id;
    bool m_local;
    mutable std::mutex m_lock;
    float m_position[3];
    float m_signal = 0.0f;
    float m_influence = 0.0f;
    int m_vitalsWrites = 0;
};

// A world over its own block store, on a recording host endpoint (or a client endpoint), with chunk files in a
// temporary world folder.
struct TestWorld {
    explicit TestWorld(bool host = true, uint32_t viewDistance = 2)
    {
        ItemListEnvironment::Get();
        std::filesystem::create_directories(folder.Path() / "world");
        Multiverse::GetPlayedWorld().SetFolder(folder.WidePath() + u"world");
        world.m_blockStore = &store;
        world.m_networkClock = &clock;
        world.m_viewDistance = viewDistance;
        world.m_endpoint = host ? static_cast<Network::CVoskNetwork*>(&server) : &client;
        world.Init();
        world.Start();
    }
    ~TestWorld()
    {
        App::CGameLoader::Get().LeaveGame();
        world.Stop();
        world.Release();
        CDestroyQueue::Get().DrainAll();
        Multiverse::GetPlayedWorld().SetFolder(u"");
    }

    // One pass of the network thread with the given delta.
    void Tick(float dt = 0.0f)
    {
        clock.m_delta = dt;
        world.NetworkTick();
    }
    // Network passes until the condition holds.
    bool TickUntil(const std::function<bool()>& condition, float dt = 0.0f)
    {
        return WaitUntil([&] {
            Tick(dt);
            return condition();
        });
    }
    // The loaded chunk of a key, without touching it.
    Multiverse::CWorldChunk* Chunk(int x, int z)
    {
        Multiverse::CWorldChunk* pFound = nullptr;
        world.ChunkMap().VisitChunk({x, 0, z}, [&](Multiverse::CWorldChunk& chunk) {
            pFound = &chunk;
            return true;
        });
        return pFound;
    }

    LoaderScope loader;
    TestSupport::CTempFolder folder;
    CRecordingServer server;
    Network::CVoskClient client;
    CFrameClock clock;
    Physics::CPhysicalWorld store;
    Multiverse::CWorld world;
};

}  // namespace WorldTest
