#pragma once
// A hosted world and its clients' worlds in one process, over 127.0.0.1 on a port the system picks. Each side has
// its own world, block store, chunk handler and game link; the link registers pawns as players join and stands in
// for the player registry (it approves every change and records what the client side is told). The test thread is
// the main thread of every side: Pump runs each world's drawing pass, which late-ticks the chunks.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/frame_clock.h"
#include "network/game_link.h"
#include "network/packet_chunk.h"
#include "network/user_directory.h"
#include "support/loopback_endpoints.h"
#include "world/world_fixture.h"

namespace WorldTest {

class CAcceptAll : public Network::IUserDirectory {
public:
    Result Authenticate(std::u16string_view, uint8_t, const std::array<uint8_t, 16>&, uint8_t,
                        const std::array<uint8_t, 16>&) override
    {
        return kAccepted;
    }
};

// One side's game: it registers the pawns with the world and answers for them.
class CWorldGameLink : public Network::IGameLink, public Multiverse::IWorldPlayers {
public:
    explicit CWorldGameLink(Multiverse::CWorld& world) : m_world(world) {}

    // IGameLink
    bool IsPlayerActive(uint32_t playerId) override { return Pawn(playerId) != nullptr; }
    bool AdmitPlayer(uint32_t playerId, const std::u16string&, Actors::PlayerConnectPacket& acceptance,
                     std::vector<uint8_t>&) override
    {
        acceptance.m_playerId = static_cast<int32_t>(playerId);
        acceptance.m_position = {8.0f, 70.0f, 8.0f};
        AddPawn(playerId, false, 8.0f, 8.0f);
        return true;
    }
    void RemovePlayer(uint32_t playerId) override
    {
        m_world.DeregisterWorldClient(playerId);
        std::scoped_lock lock(m_lock);
        m_pawns.erase(playerId);
    }
    void OnHostStarted(uint32_t playerId, const std::u16string&) override { AddPawn(playerId, true, 8.0f, 8.0f); }
    void OnJoinAccepted(const Actors::PlayerConnectPacket& acceptance, const std::u16string&) override
    {
        AddPawn(static_cast<uint32_t>(acceptance.m_playerId), true, acceptance.m_position.x, acceptance.m_position.z);
    }
    void NetworkTick() override { m_world.NetworkTick(); }
    void ReadWorldClock(Multiverse::WorldClockPingPacket& clock) override { m_world.Clock().ReadInto(clock); }
    void WriteWorldClock(const Multiverse::WorldClockPingPacket& clock) override { m_world.Clock().WriteFrom(clock); }

    // IWorldPlayers
    bool GetPawnPosition(int32_t playerId, float out[3]) override
    {
        std::shared_ptr<CTestPawn> pawn = Pawn(static_cast<uint32_t>(playerId));
        if (pawn == nullptr) {
            return false;
        }
        pawn->ReadPosition(out);
        return true;
    }
    bool ApproveBlockChange(int32_t, const Multiverse::BlockChange&) override { return m_approve.load(); }
    void RefundPlacement(int32_t, uint8_t, uint16_t) override {}
    void SetRespawnPoint(int32_t, const float[3], uint8_t) override {}
    bool StrikeBlock(int32_t, const float[3]) override { return true; }
    bool StopStrike(int32_t) override { return false; }
    void ReturnOneToBarSlot(uint8_t slot, uint16_t itemId) override
    {
        std::scoped_lock lock(m_lock);
        m_returned.emplace_back(slot, itemId);
    }
    void SetLocalRespawnPoint(const float[3]) override {}
    void AddSignalSource(const Math::VectorInt3&, uint16_t) override {}
    void RemoveSignalSource(const Math::VectorInt3&) override {}

    std::shared_ptr<CTestPawn> Pawn(uint32_t playerId)
    {
        std::scoped_lock lock(m_lock);
        auto found = m_pawns.find(playerId);
        return found != m_pawns.end() ? found->second : nullptr;
    }
    std::shared_ptr<CTestPawn> Local()
    {
        std::scoped_lock lock(m_lock);
        for (auto& [id, pawn] : m_pawns) {
            if (pawn->m_local) {
                return pawn;
            }
        }
        return nullptr;
    }

    std::mutex m_lock;
    std::vector<std::pair<uint8_t, uint16_t>> m_returned;
    // What the host's player registry answers every block change.
    std::atomic<bool> m_approve{true};

private:
    void AddPawn(uint32_t playerId, bool local, float x, float z)
    {
        auto pawn = std::make_shared<CTestPawn>(playerId, local, x, 70.0f, z);
        {
            std::scoped_lock lock(m_lock);
            m_pawns[playerId] = pawn;
        }
        m_world.RegisterWorldClient(pawn);
    }

    Multiverse::CWorld& m_world;
    std::map<uint32_t, std::shared_ptr<CTestPawn>> m_pawns;
};

// One side: a world over its own block store, driven by its endpoint's network thread.
// The network clock runs on the steady clock, or on the given counter (a test that waits for idle chunks to unload
// runs it faster).
struct StreamSide {
    StreamSide(Network::CVoskNetwork& endpoint, uint32_t viewDistance, CFrameClock::CounterFn counter)
        : handler(&endpoint, &world)
    {
        if (counter != nullptr) {
            clock.SetTimeSource(counter, [](double) {});
        }
        clock.Init();
        endpoint.SetNetworkClock(&clock);
        endpoint.SetLink(&link);
        endpoint.GetPacketManager().SetTopicHandler(Network::CPacketManager::kTopicChunk, &handler);
        world.m_blockStore = &store;
        world.m_networkClock = &clock;
        world.m_viewDistance = viewDistance;
        world.m_worldRange = 8;
        world.m_players = &link;
        world.m_endpoint = &endpoint;
        world.Init();
        world.Start();
    }

    CFrameClock clock;
    Physics::CPhysicalWorld store;
    Multiverse::CWorld world;
    CWorldGameLink link{world};
    Network::CPacketChunk handler;
};

struct StreamHost {
    explicit StreamHost(uint32_t viewDistance = 2, CFrameClock::CounterFn counter = nullptr)
        : side(server, viewDistance, counter)
    {
        started = TestSupport::StartLoopbackHost(server, users, port);
    }
    ~StreamHost()
    {
        server.Stop();
        side.world.Stop();
        side.world.Release();
    }

    CAcceptAll users;
    Network::CVoskServer server;
    StreamSide side;
    bool started = false;
    uint16_t port = 0;
};

struct StreamClient {
    StreamClient(uint16_t port, const std::u16string& name, uint32_t viewDistance = 2,
                 CFrameClock::CounterFn counter = nullptr)
        : side(client, viewDistance, counter)
    {
        started = TestSupport::JoinLoopbackHost(client, port, name);
    }
    ~StreamClient()
    {
        client.Stop();
        side.world.Stop();
        side.world.Release();
    }

    Network::CVoskClient client;
    StreamSide side;
    bool started = false;
};

}  // namespace WorldTest
