#pragma once
// What the player tests share: endpoints that record what is sent, a small live block store of four chunk columns
// with a stone floor, a fixed frame time, a clean input table and pawns made as the registry makes them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "network/packet.h"
#include "network/vosk_client.h"
#include "network/vosk_server.h"
#include "player/pawn_world.h"
#include "player/player_pawn.h"
#include "world/chunk_fixture.h"
#include "world/physical_world.h"

namespace PlayerTest {

struct SentMessage {
    uint32_t type = 0;
    int32_t mode = 0;
    int32_t target = 0;
    std::vector<uint8_t> body;
};

// An endpoint of either kind that keeps what is sent instead of queueing it.
template <typename Base>
class CRecordingEndpoint : public Base {
public:
    void Send(uint32_t type, const Network::IPacketObj* pPacket, int32_t mode, int32_t target) override
    {
        SentMessage sent{type, mode, target, {}};
        if (pPacket != nullptr) {
            sent.body.resize(pPacket->GetSize());
            pPacket->Write(sent.body.data());
        }
        std::scoped_lock lock(m_lock);
        m_sent.push_back(std::move(sent));
    }
    std::vector<SentMessage> Of(uint32_t type)
    {
        std::scoped_lock lock(m_lock);
        std::vector<SentMessage> found;
        for (const SentMessage& sent : m_sent) {
            if (sent.type == type) {
                found.push_back(sent);
            }
        }
        return found;
    }
    size_t Count(uint32_t type) { return Of(type).size(); }
    void Clear()
    {
        std::scoped_lock lock(m_lock);
        m_sent.clear();
    }

    std::mutex m_lock;
    std::vector<SentMessage> m_sent;
};

using CRecordingHost = CRecordingEndpoint<Network::CVoskServer>;
using CRecordingClient = CRecordingEndpoint<Network::CVoskClient>;

// Vitals that count deaths and, on the host, drop the inventory and announce the death with the drops. They keep
// the signal sources they are told of.
class CDyingVitals : public Actors::CPawnVitals {
public:
    void SetOwner(int32_t playerId, bool local, Network::CVoskNetwork* pNetwork) override;
    int Deaths() const;
    void AddSignalSource(const Math::VectorInt3& block, uint16_t blockId) override;
    void RemoveSignalSource(const Math::VectorInt3& block) override;
    std::vector<Math::VectorInt3> Sources() const;

protected:
    void DieLocked(const Math::Vector4& position) override;

private:
    int32_t m_playerId = -1;
    Network::CVoskNetwork* m_network = nullptr;
    int m_deaths = 0;
    std::vector<Math::VectorInt3> m_sources;
};

// Chunk columns (-1..0, -1..0), live, with stone filling layers 0 to 10: the floor's top is at y = 11.
class CBlockWorld {
public:
    static constexpr int kFloorTop = 11;

    CBlockWorld();
    void Set(int x, int y, int z, uint16_t id, uint8_t data = 0x20);
    uint16_t At(int x, int y, int z) const;
    uint8_t DataAt(int x, int y, int z) const;
    // Every chunk's queued block updates, applied.
    void RunUpdates();
    WorldTest::TestChunk& ChunkOf(int x, int z) const;

    Physics::CPhysicalWorld m_store;
    std::vector<std::unique_ptr<WorldTest::TestChunk>> m_chunks;
};

// Item list loaded, a frame of 1/60 s, an input table with every action at rest.
class PlayerTestBase : public testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;
    static void SetFrame(float dt);
    static void SetAction(uint32_t action, float value, uint32_t scheme = 0, bool secondary = false);

    // An endpoint (or anything else pawns send through) held by the test until its pawns are deregistered.
    template <typename T, typename... Args>
    T& Keep(Args&&... args)
    {
        auto kept = std::make_shared<T>(std::forward<Args>(args)...);
        m_kept.push_back(kept);
        return *kept;
    }
    // A pawn on the endpoint, registered as the registry would: local or remote, with its id.
    std::shared_ptr<Actors::CPlayerPawn> MakePawn(Network::CVoskNetwork* pNetwork, uint32_t id, bool local,
                                                  const Math::Vector4& position);
    // Runs whole frames of the local pawn's movement (and its part updates).
    void Step(Actors::CPlayerPawn& pawn, int frames);

    CBlockWorld m_blocks;
    Actors::PawnWorld m_world;
    std::vector<std::shared_ptr<Actors::CPlayerPawn>> m_pawns;
    std::vector<std::shared_ptr<void>> m_kept;
};

}  // namespace PlayerTest
