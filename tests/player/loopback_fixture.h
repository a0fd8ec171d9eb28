#pragma once
// A hosted game and its clients in one process, over 127.0.0.1 on a port the system picks: each side has its own
// block store, world, player registry, player and chunk handlers, and a game link that hands the endpoint's calls to
// the registry and the world as the game does. The test thread is every side's main thread.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "network/game_link.h"
#include "network/net_fixture.h"
#include "network/packet_chunk.h"
#include "network/packet_player.h"
#include "player/life.h"
#include "player/player_fixture.h"
#include "support/temp_folder.h"
#include "world/world.h"

namespace PlayerTest {

// One side's game: what the endpoint asks of the game goes to the player registry and the world.
struct GameSide : Network::IGameLink {
    // New players start here, above the highest ground, as a new player's file would place them.
    static constexpr Math::Vector4 kSpawn{8.5f, 250.0f, 8.5f, 1.0f};

    // A host that keeps files loads and saves its players' files in the played world's folder, as the game does
    // (the registry's file saver writes them); otherwise every player starts at kSpawn and nothing is written.
    GameSide(Network::CVoskNetwork& endpoint, bool host, bool keepsFiles = false);
    ~GameSide() override;

    bool IsPlayerActive(uint32_t playerId) override { return life.HasPlayer(playerId); }
    bool IsPlayerLeaving(uint32_t playerId) override { return life.IsPlayerLeaving(playerId); }
    bool AdmitPlayer(uint32_t playerId, const std::u16string& name, Actors::PlayerConnectPacket& acceptance,
                     std::vector<uint8_t>& storage) override
    {
        return life.AdmitPlayer(playerId, name, acceptance, storage);
    }
    bool DescribePlayer(uint32_t playerId, Actors::PlayerNewPacket& intro, std::vector<uint8_t>& storage) override
    {
        return life.DescribePlayer(playerId, intro, storage);
    }
    void MarkReady(uint32_t playerId) override { life.MarkReady(playerId); }
    void RemovePlayer(uint32_t playerId) override { life.UnregisterPlayer(playerId); }
    void OnHostStarted(uint32_t playerId, const std::u16string& name) override;
    void OnServerInfo(const Network::ServerInfoPacket&) override { life.Start(); }
    void OnJoinAccepted(const Actors::PlayerConnectPacket& acceptance, const std::u16string& name) override
    {
        life.OnJoinAccepted(acceptance, name);
    }
    void OnRoundTrip(uint32_t playerId, float seconds) override { life.OnRoundTrip(playerId, seconds); }
    void NetworkTick() override { world.NetworkTick(); }
    void ReadWorldClock(Multiverse::WorldClockPingPacket& out) override { world.Clock().ReadInto(out); }
    void WriteWorldClock(const Multiverse::WorldClockPingPacket& in) override { world.Clock().WriteFrom(in); }

    // The main thread's share: the pawns' frame (lasers, interpolation) and the world's drawing pass, which
    // late-ticks the chunks. The controllers are left out: every side would read the same input.
    void Pump();
    Life::PawnPtr Pawn(uint32_t id) { return life.FindPlayer(id); }
    // The cell at a world position as this side holds it (0xFFFF when its chunk is not loaded).
    uint16_t BlockAt(const Math::Vector3& cell);
    bool Live(int chunkX, int chunkZ);
    bool LocalPawnRegistered() const { return life.LocalPawn() != nullptr && life.LocalPawn()->IsRegistered(); }

    Network::CVoskNetwork& endpoint;
    CFrameClock clock;
    Physics::CPhysicalWorld store;
    Actors::SourceBlockMap sources;
    Multiverse::CWorld world;
    Life::CLife life;
    Network::CPacketChunk chunks;
    Network::CPacketPlayer players;
    // Seconds of the frames pumped: the host's clock (written by the test's thread, read by the network thread).
    std::atomic<double> hostSeconds{0.0};
};

struct LoopbackHost {
    explicit LoopbackHost(bool keepsFiles);
    ~LoopbackHost();

    NetTest::CFakeUsers users;
    Network::CVoskServer server;
    GameSide side;
    bool started = false;
    uint16_t port = 0;
};

struct LoopbackClient {
    LoopbackClient(uint16_t port, const std::u16string& name);
    ~LoopbackClient();

    Network::CVoskClient client;
    GameSide side{client, false};
    bool started = false;
};

class Loopback : public PlayerTestBase {
protected:
    void SetUp() override;
    void TearDown() override;
    // A client that joined and was made ready, with the chunks under its pawn live.
    LoopbackClient& Join(const std::u16string& name);
    // A client that asks to join; no frame runs meanwhile. FinishJoin then waits for it as Join does.
    LoopbackClient& StartJoin(const std::u16string& name);
    void FinishJoin(LoopbackClient& joined);
    void Pump();
    bool PumpUntil(const std::function<bool()>& condition);
    // The client's pawn falls until it rests on the ground and the host holds it where it lies.
    bool Settle(LoopbackClient& client);
    // The client's pawn walks north for 60 frames, then settles.
    bool WalkNorth(LoopbackClient& client);
    // Waits until every message the client sent before has been handled by the host, world tick included: two
    // movement records in turn, each until the host's answer to it has come back to the client.
    bool Drain(LoopbackClient& client);

    // Set before SetUp: the host loads and saves its players' files in the world folder.
    bool m_hostKeepsFiles = false;
    // Run at the start of every pumped frame (a player the test keeps playing).
    std::function<void()> m_eachFrame;
    TestSupport::CTempFolder m_folder;
    std::filesystem::path m_workingFolder;
    std::unique_ptr<LoopbackHost> m_game;
    std::vector<std::unique_ptr<LoopbackClient>> m_clients;
};

}  // namespace PlayerTest
