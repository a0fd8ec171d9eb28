#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "blocks/item_id.h"
#include "core/utf.h"
#include "network/wire_bytes.h"
#include "player/loopback_fixture.h"
#include "player/player_file.h"
#include "player/player_interface.h"
#include "support/file_bytes.h"

namespace {

using namespace PlayerTest;
using namespace Actors;

// Players come and go while one more keeps playing, on a host that keeps its players' files: the churn under
// which a leaving player's teardown (deregistration, files, world client) meets the network thread's traffic.
class LoopbackChurn : public Loopback {
protected:
    // 24 visits of 6 names: every name comes back three times and finds what it left.
    static constexpr int kVisits = 24;
    static constexpr int kNames = 6;

    void SetUp() override
    {
        m_hostKeepsFiles = true;
        Loopback::SetUp();
        // Where the host holds each player as its files are taken: what the files must give back. (Records still on
        // their way when the test last looked may move a pawn a little further, all the more on a loaded machine.)
        Actors::PawnWorld& world = m_game->side.life.m_world;
        world.m_savePlayerFiles = [this, save = world.m_savePlayerFiles](CPlayerPawn& pawn) {
            m_leftAt[pawn.GetName()] = pawn.Position();
            save(pawn);
        };
    }

    std::filesystem::path UserFolder(const std::u16string& name) const
    {
        return m_folder.Path() / "world" / "users" / Util::WideToUtf8(name);
    }

    // The player file's record as the host last saved it.
    bool SavedRecord(const std::u16string& name, PlayerRecord& record) const
    {
        const std::vector<uint8_t> bytes = TestFiles::ReadBytes(UserFolder(name) / "player");
        return bytes.size() == kPlayerFileSize &&
               ReadPlayerRecord(std::span<const uint8_t>(bytes).subspan(2), Network::GetU16(bytes.data()), record);
    }

    // Units of sand in the slots and on the cursor.
    static int SandOf(CPlayerInterface& items)
    {
        int sand = 0;
        items.Read([&](const PawnItemSlots& slots) {
            for (const ItemSlot& slot : slots.m_bar) {
                sand += slot.m_itemId == Sand ? slot.m_count : 0;
            }
            for (const ItemSlot& slot : slots.m_grid) {
                sand += slot.m_itemId == Sand ? slot.m_count : 0;
            }
        });
        const ContainerClick held = items.Held();
        return sand + (held.m_itemId == Sand ? held.m_count : 0);
    }

    // Where the host draws the pawn once the drawing has caught up with where the host holds it.
    bool HostHolds(uint32_t id, Math::Vector4& held)
    {
        const Life::PawnPtr pawn = m_game->side.Pawn(id);
        return pawn != nullptr && PumpUntil([&] {
                   held = pawn->Position();
                   const Math::Vector4 hold = pawn->HostPosition();
                   return std::fabs(held.x - hold.x) < 1e-3f && std::fabs(held.z - hold.z) < 1e-3f;
               });
    }

    void Leave(uint32_t id)
    {
        std::erase_if(m_clients, [&](const std::unique_ptr<LoopbackClient>& client) {
            return client->side.life.LocalPawn()->GetId() == id;
        });
    }

    std::map<std::u16string, Math::Vector4> m_leftAt;  // written on the test's thread, which runs the host's frames
};

TEST_F(LoopbackChurn, ABystanderIsServedAndEveryLeaverKeepsItsPlaceAndItemsWhilePlayersJoinAndLeaveInTurn)
{
    GameSide& host = m_game->side;
    LoopbackClient& ann = Join(u"ann");
    const Life::PawnPtr annPawn = ann.side.life.LocalPawn();
    const uint32_t annId = annPawn->GetId();
    ASSERT_TRUE(Settle(ann));
    // Ann walks to and fro the whole time, so her movement records keep arriving while the others come and go.
    int frame = 0;
    m_eachFrame = [&] {
        const float way = (frame++ / 90) % 2 == 0 ? 1.0f : -1.0f;
        annPawn->SetMoveInput({0.0f, 0.0f, way, 0.0f}, false, 0.0f);
        annPawn->UpdateMovement();
    };

    std::array<int, kNames> visits{};
    for (int visit = 0; visit < kVisits; ++visit) {
        const int index = visit % kNames;
        const std::u16string name = u"churn" + std::u16string(1, static_cast<char16_t>(u'0' + index));
        SCOPED_TRACE(visit);
        LoopbackClient& joined = Join(name);
        const uint32_t id = joined.side.life.LocalPawn()->GetId();
        ASSERT_NE(id, annId);
        Life::PawnPtr held = host.Pawn(id);
        ASSERT_NE(held, nullptr);
        auto& items = dynamic_cast<CPlayerInterface&>(held->Interface());
        // What the player carried out last time is back, and it stands where it left.
        EXPECT_EQ(SandOf(items), visits[index]);
        if (visits[index] > 0) {
            const Math::Vector4 start = joined.side.life.LocalPawn()->Position();
            EXPECT_NEAR(start.x, m_leftAt[name].x, 1e-3f);
            EXPECT_NEAR(start.z, m_leftAt[name].z, 1e-3f);
        }
        // The bystander is told of the newcomer.
        ASSERT_TRUE(PumpUntil([&] { return ann.side.Pawn(id) != nullptr; }));

        // The player takes one more unit of sand and walks; on every second visit of a name it leaves with the stack
        // on the cursor, which goes back into the slots before the files are written.
        ++visits[index];
        items.Write([](PawnItemSlots& slots) {
            slots.m_grid[5] = {static_cast<uint8_t>(slots.m_grid[5].m_count + 1), Sand};
        });
        if (visits[index] % 2 == 0) {
            uint8_t stack = 0;
            items.Read([&](const PawnItemSlots& slots) { stack = slots.m_grid[5].m_count; });
            ASSERT_EQ(items.OnPrimaryClick({kContainerInventory, 5, stack, Sand}), 1);
        }
        ASSERT_TRUE(WalkNorth(joined));

        // The host's registry holds the last handle on its pawn, as in the game: the pawn is freed as it leaves.
        held.reset();
        Leave(id);
        ASSERT_TRUE(PumpUntil([&] {
            return !host.life.HasPlayer(id) && !host.life.IsPlayerLeaving(id) &&
                   host.world.FindWorldClient(id) == nullptr && ann.side.Pawn(id) == nullptr;
        }));
        PlayerRecord record;
        ASSERT_TRUE(SavedRecord(name, record));
        EXPECT_NEAR(record.m_position.x, m_leftAt[name].x, 1e-3f);
        EXPECT_NEAR(record.m_position.z, m_leftAt[name].z, 1e-3f);
    }

    // Ann was served throughout: the host still follows her and answers her records.
    m_eachFrame = nullptr;
    annPawn->SetMoveInput(Math::kVecZero, false, 0.0f);
    EXPECT_EQ(host.life.PlayerCount(), 2u);
    ASSERT_TRUE(Settle(ann));
    EXPECT_TRUE(Drain(ann));
    Math::Vector4 annThere;
    ASSERT_TRUE(HostHolds(annId, annThere));

    // The host leaves its world with ann standing in it and bo still walking (his records arrive until the host
    // stops): both their files are saved, and every leaver's inventory holds all the sand it took.
    LoopbackClient& bo = Join(u"bo");
    const Life::PawnPtr boPawn = bo.side.life.LocalPawn();
    ASSERT_TRUE(Settle(bo));
    Life::PawnPtr boHeld = host.Pawn(boPawn->GetId());
    ASSERT_NE(boHeld, nullptr);
    const float boStart = boHeld->Position().x;
    m_eachFrame = [&] {
        boPawn->SetMoveInput({1.0f, 0.0f, 0.0f, 0.0f}, false, 0.0f);
        boPawn->UpdateMovement();
    };
    // However slowly the host runs, it has drawn him a way along (what it saves) before it stops, and he walks on
    // up to the end.
    ASSERT_TRUE(PumpUntil([&] { return boHeld->Position().x > boStart + 1.0f; }));
    const float boWalked = boHeld->Position().x;
    boHeld.reset();
    for (int pumped = 0; pumped < 30; ++pumped) {
        Pump();
    }
    m_eachFrame = nullptr;
    m_game.reset();
    PlayerRecord record;
    ASSERT_TRUE(SavedRecord(u"ann", record));
    EXPECT_NEAR(record.m_position.x, m_leftAt[u"ann"].x, 1e-3f);
    EXPECT_NEAR(record.m_position.z, m_leftAt[u"ann"].z, 1e-3f);
    ASSERT_TRUE(SavedRecord(u"bo", record));
    EXPECT_GE(record.m_position.x, boWalked) << "bo's file holds where he walked to";
    for (int index = 0; index < kNames; ++index) {
        const std::u16string name = u"churn" + std::u16string(1, static_cast<char16_t>(u'0' + index));
        CPlayerInterface items;
        ASSERT_TRUE(items.LoadInventoryFile(name));
        EXPECT_EQ(SandOf(items), visits[index]) << index;
    }
}

// A player who comes back at once, before the host's frame has torn its last visit down and written its files, is let
// in only after they are written, and finds where it stood and what it carried.
TEST_F(LoopbackChurn, APlayerWhoRejoinsAtOnceWaitsForItsFilesAndFindsWhatItLeft)
{
    GameSide& host = m_game->side;
    LoopbackClient& first = Join(u"eve");
    const uint32_t id = first.side.life.LocalPawn()->GetId();
    ASSERT_TRUE(Settle(first));
    Life::PawnPtr held = host.Pawn(id);
    ASSERT_NE(held, nullptr);
    dynamic_cast<CPlayerInterface&>(held->Interface()).Write([](PawnItemSlots& slots) {
        slots.m_grid[5] = {7, Sand};
    });
    ASSERT_TRUE(WalkNorth(first));
    held.reset();

    // No frame runs from here until the new join is let in or kept waiting.
    Leave(id);
    ASSERT_TRUE(NetTest::WaitFor([&] { return !host.life.HasPlayer(id); }));
    LoopbackClient& back = StartJoin(u"eve");
    ASSERT_TRUE(NetTest::WaitFor(
        [&] { return m_game->server.HeldJoinCount() == 1 || back.side.LocalPawnRegistered(); }));
    EXPECT_FALSE(back.side.LocalPawnRegistered()) << "let in before its last visit was written";
    FinishJoin(back);
    held = host.Pawn(id);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(SandOf(dynamic_cast<CPlayerInterface&>(held->Interface())), 7);
    const Math::Vector4 start = back.side.life.LocalPawn()->Position();
    EXPECT_NEAR(start.x, m_leftAt[u"eve"].x, 1e-3f);
    EXPECT_NEAR(start.z, m_leftAt[u"eve"].z, 1e-3f);
}

}  // namespace
