/*
 * Checks the two files kept for each player under the world's "users" folder: "player" (position,
 * vitals, respawn point) and "inventory" (grid, item bar, credits). Most tests build a file byte
 * by byte, load it into a pawn, then compare the pawn, the file on disk, the ".bad" copy beside it
 * and the notices given. Loading may itself write: a missing, damaged or old file can be replaced
 * during the load, so many checks read the disk before any save. The byte offsets used throughout
 * follow from the Version3 and NewInventory builders, and a change of layout has to be carried
 * into both of them and into the literal offsets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "blocks/item_id.h"
#include "core/utf.h"
#include "network/wire_bytes.h"
#include "player/item_fixture.h"
#include "player/player_file.h"
#include "player/player_interface.h"
#include "player/player_pawn.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/notice_lines.h"
#include "support/temp_folder.h"
#include "world/played_world.h"

namespace {

using namespace Actors;
using TestFiles::Bytes;
namespace fs = std::filesystem;

// A vitals record with a mark in every field: alive 1, signal lost 0, signal 0.5, influence 0.25, level 0.75,
// countdown 9, mask 4.
Bytes Vitals(Bytes b, bool withInfluence = true)
{
    // With influence the record is 26 bytes: alive at 0, signal lost at 1, signal at 2, influence
    // at 6, level at 10, countdown at 14, mask at 18. Without it the record is 22 bytes and the
    // later fields move down by 4.
    b.U8(1).U8(0).F32(0.5f);
    if (withInfluence) {
        b.F32(0.25f);
    }
    return b.F32(0.75f).F32(9.0f).U64(4);
}

// Gives each test a fresh temporary world folder and a pawn named "Ann Lee" that has loaded
// nothing yet. The name decides the folder, so a test that replaces m_pawn must set the name again
// before it loads or saves.
class PlayerFiles : public PlayerTest::ItemTestBase {
protected:
    void SetUp() override
    {
        ItemTestBase::SetUp();
        m_worldFolder = m_temp.Path() / "world";
        fs::create_directories(m_worldFolder);
        // The played world is reached through a global accessor, and the load and save functions
        // take no path, so this is what directs them into the temporary folder.
        Multiverse::GetPlayedWorld().SetFolder(Util::Utf8ToWide(m_worldFolder.string()));
        m_pawn = std::make_shared<CPlayerPawn>();
        m_pawn->SetName(u"Ann Lee");
    }
    void TearDown() override
    {
        // The played world outlives the test, so it must stop pointing at a folder that goes away
        // with the fixture.
        Multiverse::GetPlayedWorld().SetFolder(u"");
        ItemTestBase::TearDown();
    }
    fs::path UserFolder() const { return m_worldFolder / "users" / "Ann Lee"; }
    fs::path PlayerPath() const { return UserFolder() / "player"; }
    fs::path InventoryPath() const { return UserFolder() / "inventory"; }
    void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
    {
        // Makes the user folder as well, so a test can plant a file before the game has created
        // anything.
        fs::create_directories(path.parent_path());
        TestFiles::WriteBytes(path, bytes);
    }
    // Looks the interface up through m_pawn on each call, so it follows a replaced pawn. The cast
    // to a reference throws std::bad_cast if the pawn carries another kind of interface.
    CPlayerInterface& Items() { return dynamic_cast<CPlayerInterface&>(m_pawn->Interface()); }

    // Members are destroyed in reverse order, so the pawn is gone before the temporary folder.
    TestSupport::CTempFolder m_temp;
    fs::path m_worldFolder;
    std::shared_ptr<CPlayerPawn> m_pawn;
};

// Version 3 with a respawn terminal at (4, 12, -3) facing 0x02.
std::vector<uint8_t> Version3(uint8_t reservedFill = 0)
{
    Bytes b;
    // Version at 0, position at 2, 6 and 10, the x and y angles at 14 and 18. That makes 22 bytes,
    // which is why the vitals record starts at 22.
    b.U16(3).F32(1.5f).F32(20.0f).F32(-7.25f).F32(0.5f).F32(1.25f);
    // Vitals works on its own copy, so the result has to be assigned back.
    b = Vitals(b);
    // The vitals end at 48 and the reserved block at 96. The respawn flag is at 96, its position
    // at 97, 101 and 105, and the orientation at 109, for 110 bytes in all.
    return b.Fill(48, reservedFill).U8(1).F32(4.0f).F32(12.0f).F32(-3.0f).U8(0x02).m_bytes;
}

TEST_F(PlayerFiles, ANewPlayersFileHolds110BytesAndPutsThePawnAtTheStartPoint)
{
    // The pawn is put somewhere else and turned first, so that the start point checked below can
    // only come from the load.
    m_pawn->SetTransform({9.0f, 30.0f, 9.0f, 1.0f}, {0.2f, 0.4f, 0.0f, 0.0f});
    ASSERT_TRUE(LoadPlayerFile(*m_pawn));
    Bytes expected;
    expected.U16(3).F32(0.0f).F32(258.0f).F32(0.0f).F32(0.0f).F32(0.0f);
    // The starting vitals are taken from the pawn instead of being spelled out here; this test
    // fixes where the record lies in the file, not what a new player's vitals are.
    const auto vitals = m_pawn->Vitals().Record();
    expected.m_bytes.insert(expected.m_bytes.end(), vitals.begin(), vitals.end());
    // Without a respawn point the flag and its 12 position bytes are 0, but the orientation byte
    // still holds its default, 0x20.
    expected.Fill(48, 0).U8(0).Fill(12, 0).U8(0x20);
    EXPECT_EQ(TestFiles::ReadBytes(PlayerPath()), expected.m_bytes);
    EXPECT_EQ(m_pawn->Position(), (Math::Vector4{0.0f, 258.0f, 0.0f, 1.0f}));
    EXPECT_EQ(m_pawn->Euler().y, 0.0f);
}

// Each version adds to the one before: 1 brings the influence, 2 the reserved block, 3 the respawn
// orientation. The files are 57, 61, 109 and 110 bytes long. A version above 3 is read by the
// layout of version 3 and saved as 3, as the row for version 9 shows.
TEST_F(PlayerFiles, EveryVersionLoadsAndTheNextSaveWritesVersion3)
{
    struct Case {
        uint16_t version;
        std::vector<uint8_t> bytes;
        float influence;
        // False for the versions that end before the orientation byte; the load then has to supply
        // 0x20.
        bool orientationKnown;
    };
    const auto body = [](uint16_t version, bool influence) {
        Bytes b;
        b.U16(version).F32(1.5f).F32(20.0f).F32(-7.25f).F32(0.5f).F32(1.25f);
        return Vitals(b, influence);
    };
    const Case cases[] = {
        {0, body(0, false).U8(1).F32(4.0f).F32(12.0f).F32(-3.0f).m_bytes, 0.0f, false},
        {1, body(1, true).U8(1).F32(4.0f).F32(12.0f).F32(-3.0f).m_bytes, 0.25f, false},
        {2, body(2, true).Fill(48, 0).U8(1).F32(4.0f).F32(12.0f).F32(-3.0f).m_bytes, 0.25f, false},
        {3, Version3(), 0.25f, true},
        {9, body(9, true).Fill(48, 0).U8(1).F32(4.0f).F32(12.0f).F32(-3.0f).U8(0x02).m_bytes, 0.25f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // A new pawn for each version, so that a field the load fails to set cannot pass on the
        // value of the case before.
        m_pawn = std::make_shared<CPlayerPawn>();
        m_pawn->SetName(u"Ann Lee");
        WriteFile(PlayerPath(), c.bytes);
        ASSERT_TRUE(LoadPlayerFile(*m_pawn));
        EXPECT_EQ(m_pawn->Position(), (Math::Vector4{1.5f, 20.0f, -7.25f, 1.0f}));
        EXPECT_EQ(m_pawn->Euler().x, 0.5f);
        EXPECT_EQ(m_pawn->Euler().y, 1.25f);
        const auto vitals = m_pawn->Vitals().Record();
        // Offsets within the vitals record: signal 2, influence 6, level 10, countdown 14. Version
        // 0 stores no influence, so 0 is expected there, and reading the level correctly shows
        // that the shorter record was not read 4 bytes off.
        EXPECT_EQ(Network::GetF32(vitals.data() + 2), 0.5f);
        EXPECT_EQ(Network::GetF32(vitals.data() + 6), c.influence);
        EXPECT_EQ(Network::GetF32(vitals.data() + 10), 0.75f);
        EXPECT_EQ(Network::GetF32(vitals.data() + 14), 9.0f);
        Math::Vector3 respawn;
        uint8_t orientation = 0;
        ASSERT_TRUE(m_pawn->GetRespawnPoint(respawn, &orientation));
        EXPECT_EQ(respawn.x, 4.0f);
        EXPECT_EQ(respawn.z, -3.0f);
        EXPECT_EQ(orientation, c.orientationKnown ? 0x02 : 0x20);

        ASSERT_TRUE(SavePlayerFile(*m_pawn));
        const std::vector<uint8_t> saved = TestFiles::ReadBytes(PlayerPath());
        ASSERT_EQ(saved.size(), kPlayerFileSize);
        EXPECT_EQ(Network::GetU16(saved.data()), 3);
        // The influence lies at 22 + 6 = 28 in a saved file whatever version was loaded, because
        // the save always uses the full record.
        EXPECT_EQ(Network::GetF32(saved.data() + 22 + 6), c.influence);
        EXPECT_EQ(saved[109], c.orientationKnown ? 0x02 : 0x20);
    }
}

TEST_F(PlayerFiles, AVersion3FileRoundTripsButForItsReservedBlock)
{
    // Filling the reserved block with 0xAB shows that its bytes are accepted on load, not kept,
    // and written as 0.
    WriteFile(PlayerPath(), Version3(0xAB));
    ASSERT_TRUE(LoadPlayerFile(*m_pawn));
    ASSERT_TRUE(SavePlayerFile(*m_pawn));
    // The vitals record is written as the vitals hold it: the mask starts over at 0 when a record is applied.
    std::vector<uint8_t> expected = Version3(0);
    // The mask is the last 8 bytes of the vitals record, file bytes 40 to 47. The 4 stored there
    // comes back as 0.
    std::fill(expected.begin() + 22 + 18, expected.begin() + 22 + 26, 0);
    EXPECT_EQ(TestFiles::ReadBytes(PlayerPath()), expected);
}

TEST_F(PlayerFiles, ADamagedFileIsKeptBesideAndThePlayerStartsAnew)
{
    std::vector<uint8_t> nan = Version3();
    // Offset 6 is the y coordinate, so a single bad float is enough to refuse the whole file.
    Network::PutF32(nan.data() + 6, std::nanf(""));
    std::vector<uint8_t> shortOne = Version3();
    // 109 bytes, lacking only the orientation. That is the full length of a version 2 file, so the
    // length has to be judged against the version the file states.
    shortOne.pop_back();
    // Vitals no player has, alive or dead: each field of the record (at 22) past its range.
    const auto vitals = [](size_t at, Bytes value) {
        std::vector<uint8_t> bytes = Version3();
        // Overwrites only the given field and leaves the rest valid, so the refusal can come from
        // nothing else. The countdown at 14, for example, lands on file byte 36.
        std::copy(value.m_bytes.begin(), value.m_bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(22 + at));
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // The part of the notice that names the damage, so each row also fixes which check
        // answers. A zeroed file must be reported as all zeros, though it would also read as a
        // version 0 record.
        const char* line;
    };
    const Case cases[] = {
        {"empty", {}, "is cut short"},
        {"a version alone", {3, 0}, "is cut short"},
        {"one byte short", shortOne, "is cut short"},
        {"a position that is no number", nan, "holds a value that is not a number"},
        {"far too large to be one", std::vector<uint8_t>(5000, 0), "is far too large to be a player file"},
        // Zero-filled, a file reads as a version-0 record of a dead player inside the bedrock.
        {"zeroed", std::vector<uint8_t>(kPlayerFileSize, 0), "is all zeros"},
        {"zeroed at the size of version 0", std::vector<uint8_t>(2 + PlayerRecordSize(0), 0), "is all zeros"},
        {"alive 2", vitals(0, Bytes().U8(2)), "holds vitals no player can have"},
        {"signal lost 7", vitals(1, Bytes().U8(7)), "holds vitals no player can have"},
        {"a signal above full", vitals(2, Bytes().F32(1.5f)), "holds vitals no player can have"},
        {"an influence below none", vitals(6, Bytes().F32(-1.0f)), "holds vitals no player can have"},
        {"a level past 1", vitals(10, Bytes().F32(3.0f)), "holds vitals no player can have"},
        {"a countdown past 15 s", vitals(14, Bytes().F32(1e6f)), "holds vitals no player can have"},
        {"a mask beyond the four vitals", vitals(18, Bytes().U64(0x10)), "holds vitals no player can have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::CNoticeLines notices;
        // Clears the player.bad of the case before, which could otherwise stand in for a copy that
        // was not made.
        fs::remove_all(UserFolder());
        WriteFile(PlayerPath(), c.bytes);
        m_pawn = std::make_shared<CPlayerPawn>();
        m_pawn->SetName(u"Ann Lee");
        // Neither the start point nor a position from the file, so the position check below shows
        // that the load moved the pawn.
        m_pawn->SetTransform({5.0f, 5.0f, 5.0f, 1.0f}, Math::kVecZero);
        ASSERT_TRUE(LoadPlayerFile(*m_pawn));
        EXPECT_EQ(m_pawn->Position(), (Math::Vector4{0.0f, 258.0f, 0.0f, 1.0f}));
        EXPECT_TRUE(m_pawn->IsAlive());
        EXPECT_EQ(notices.Count({"player: ", c.line, "kept as player.bad, the player starts anew"}), 1u);
        EXPECT_EQ(TestFiles::ReadBytes(UserFolder() / "player.bad"), c.bytes);
        // The load has already written the new player's file at full size; no save is called here.
        EXPECT_EQ(TestFiles::ReadBytes(PlayerPath()).size(), kPlayerFileSize);
    }
}

// Bytes after a known version's record are no part of it: the record is loaded, and a copy of the file kept before
// the next save writes it again.
TEST_F(PlayerFiles, AGrownFileLoadsItsRecordAndKeepsACopy)
{
    std::vector<uint8_t> grown = Version3();
    // Four extra bytes make 114, the count the notice has to give.
    grown.insert(grown.end(), {1, 2, 3, 4});
    WriteFile(PlayerPath(), grown);
    TestSupport::CNoticeLines notices;
    ASSERT_TRUE(LoadPlayerFile(*m_pawn));
    EXPECT_EQ(m_pawn->Position(), (Math::Vector4{1.5f, 20.0f, -7.25f, 1.0f}));
    EXPECT_EQ(notices.Count({"player: holds 4 bytes past the end of its record; a copy is kept as player.bad"}), 1u);
    // The copy is made by the load, before the save below cuts the file back to 110 bytes.
    EXPECT_EQ(TestFiles::ReadBytes(UserFolder() / "player.bad"), grown);
    ASSERT_TRUE(SavePlayerFile(*m_pawn));
    EXPECT_EQ(TestFiles::ReadBytes(PlayerPath()).size(), kPlayerFileSize);
}

// A position or respawn point where no world is counts as none: the player starts at the spawn and keeps the rest,
// and the next save no longer holds it.
TEST_F(PlayerFiles, APositionOrRespawnPointOutsideTheWorldCountsAsNone)
{
    struct Case {
        const char* name;
        Math::Vector3 position;
        Math::Vector3 respawn;
        // Position and respawn point are judged apart: each row expects one to survive when the
        // other is refused.
        bool positionKept;
        bool respawnKept;
    };
    const Case cases[] = {
        {"inside", {1.5f, 20.0f, -7.25f}, {4.0f, 12.0f, -3.0f}, true, true},
        {"far out on both axes", {3e9f, 1e9f, -3e9f}, {4.0f, 12.0f, -3.0f}, false, true},
        {"far above", {1.5f, 1e9f, -7.25f}, {4.0f, 12.0f, -3.0f}, false, true},
        {"below the bedrock", {1.5f, -40.0f, -7.25f}, {4.0f, 12.0f, -3.0f}, false, true},
        {"a respawn point far out", {1.5f, 20.0f, -7.25f}, {3e9f, 12.0f, 5.0f}, true, false},
        {"a respawn point above the world", {1.5f, 20.0f, -7.25f}, {4.0f, 300.0f, -3.0f}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::CNoticeLines notices;
        std::vector<uint8_t> bytes = Version3();
        // Only the two points are patched, at the offsets of Version3: position from 2, respawn
        // from 97. Angles and vitals keep their known values, so the checks below can tell a
        // refused position from a refused file.
        Network::PutF32(bytes.data() + 2, c.position.x);
        Network::PutF32(bytes.data() + 6, c.position.y);
        Network::PutF32(bytes.data() + 10, c.position.z);
        Network::PutF32(bytes.data() + 97, c.respawn.x);
        Network::PutF32(bytes.data() + 101, c.respawn.y);
        Network::PutF32(bytes.data() + 105, c.respawn.z);
        WriteFile(PlayerPath(), bytes);
        m_pawn = std::make_shared<CPlayerPawn>();
        m_pawn->SetName(u"Ann Lee");
        ASSERT_TRUE(LoadPlayerFile(*m_pawn));
        // A refused position becomes the whole start point; no single good coordinate is kept. In
        // "far above" x and z are fine, yet the pawn ends at (0, 258, 0).
        const Math::Vector3 expected = c.positionKept ? c.position : Math::Vector3{0.0f, 258.0f, 0.0f};
        EXPECT_EQ(m_pawn->Position(), (Math::Vector4{expected.x, expected.y, expected.z, 1.0f}));
        // The facing and the level still come from the file, which sets this apart from damage,
        // where the player starts anew.
        EXPECT_EQ(m_pawn->Euler().y, 1.25f);
        EXPECT_EQ(Network::GetF32(m_pawn->Vitals().Record().data() + 10), 0.75f);
        Math::Vector3 respawn;
        // A caller that does not need the orientation may pass null for it.
        EXPECT_EQ(m_pawn->GetRespawnPoint(respawn, nullptr), c.respawnKept);
        EXPECT_EQ(notices.Count({"player: holds a position outside the world; the player starts at the spawn"}),
                  c.positionKept ? 0u : 1u);
        EXPECT_EQ(notices.Count({"player: holds a respawn point outside the world"}), c.respawnKept ? 0u : 1u);
        ASSERT_TRUE(SavePlayerFile(*m_pawn));
        // Offset 6 is y again: the save holds the corrected height, 258 in the refused cases, and
        // the bad value is gone from disk.
        EXPECT_EQ(Network::GetF32(TestFiles::ReadBytes(PlayerPath()).data() + 6), expected.y);
    }
}

TEST_F(PlayerFiles, NothingButAPlainFileIsReadOrReplaced)
{
    // Directories stand where the two files belong. Load and save must both report failure, leave
    // the directories in place and not take them for a missing file, which would start a new
    // player.
    fs::create_directories(PlayerPath());
    fs::create_directories(InventoryPath());
    m_pawn->SetTransform({5.0f, 5.0f, 5.0f, 1.0f}, Math::kVecZero);
    EXPECT_FALSE(LoadPlayerFile(*m_pawn));
    EXPECT_FALSE(SavePlayerFile(*m_pawn));
    EXPECT_FALSE(Items().LoadInventoryFile(u"Ann Lee"));
    EXPECT_FALSE(Items().SaveInventoryFile(u"Ann Lee"));
    EXPECT_TRUE(fs::is_directory(PlayerPath()));
    EXPECT_TRUE(fs::is_directory(InventoryPath()));
    // A load that fails leaves the pawn as it was instead of sending it to the start point.
    EXPECT_EQ(m_pawn->Position(), (Math::Vector4{5.0f, 5.0f, 5.0f, 1.0f}));
}

TEST_F(PlayerFiles, ASaveAfterTheFileWentKeepsThePawnWhereItStands)
{
    ASSERT_TRUE(LoadPlayerFile(*m_pawn));
    m_pawn->SetTransform({3.0f, 40.0f, 3.0f, 1.0f}, Math::kVecZero);
    // With its file gone the player looks like a new one. The save must write the pawn's present
    // state and not run the first-visit path, which would move it to the start point.
    fs::remove(PlayerPath());
    ASSERT_TRUE(SavePlayerFile(*m_pawn));
    EXPECT_EQ(m_pawn->Position(), (Math::Vector4{3.0f, 40.0f, 3.0f, 1.0f}));
    EXPECT_EQ(Network::GetF32(TestFiles::ReadBytes(PlayerPath()).data() + 6), 40.0f);
}

TEST_F(PlayerFiles, ANameThatIsNoSafeFolderNameReachesNoFile)
{
    // Path separators of both kinds, the parent folder and an empty name. The name is used as a
    // folder name, so these would otherwise lead out of the player's own folder or name none.
    for (const char16_t* name : {u"../Ann", u"a/b", u"..", u"", u"x\\y"}) {
        m_pawn->SetName(name);
        EXPECT_FALSE(LoadPlayerFile(*m_pawn));
        EXPECT_FALSE(SavePlayerFile(*m_pawn));
        EXPECT_FALSE(Items().LoadInventoryFile(name));
        EXPECT_FALSE(Items().SaveInventoryFile(name));
    }
    // A refused name must not even create the "users" folder.
    EXPECT_FALSE(fs::exists(m_worldFolder / "users"));
    EXPECT_FALSE(fs::exists(m_temp.Path() / "Ann"));
}

// Inventory file

std::vector<uint8_t> NewInventory()
{
    Bytes b;
    // Version at 0, grid marker 1 at 2, then 36 grid slots of 5 bytes (a count byte and a 32-bit
    // item) from 4. The bar marker is at 184, the selected slot at 186 and eight bar slots from
    // 187. The credits marker is at 227 and the credits at 229, 233 bytes in all. A new player has
    // slot 7 selected and one Terminal in it.
    b.U16(1).U16(1).Fill(180, 0).U16(0).U8(7).Fill(35, 0).U8(1).U32(Terminal).U16(0).U32(0);
    return b.m_bytes;
}

TEST_F(PlayerFiles, AFirstVisitWritesTheNewPlayersInventory)
{
    // A missing file is no failure: the load returns true and has written the file before any
    // save.
    ASSERT_TRUE(Items().LoadInventoryFile(u"Ann Lee"));
    const std::vector<uint8_t> bytes = TestFiles::ReadBytes(InventoryPath());
    EXPECT_EQ(bytes.size(), 233u);
    EXPECT_EQ(bytes, NewInventory());
}

TEST_F(PlayerFiles, AVersion0InventoryIsReadAndReplacedByVersion1)
{
    Bytes b;
    // Version 0 has no block markers and no credits. The grid starts at 2, the selected slot is at
    // 182 and the bar at 183, for 223 bytes. Stone in the first grid slot and Sand in the last bar
    // slot catch a read that starts or drifts off its place.
    b.U16(0).U8(12).U32(Stone).Fill(175, 0).U8(2).Fill(35, 0).U8(3).U32(Sand);
    WriteFile(InventoryPath(), b.m_bytes);
    ASSERT_TRUE(Items().LoadInventoryFile(u"Ann Lee"));
    EXPECT_EQ(At(Items(), kContainerInventory, 0), (ItemSlot{12, Stone}));
    EXPECT_EQ(At(Items(), kContainerItemBar, 7), (ItemSlot{3, Sand}));
    Bytes expected;
    // The same slots with the three markers put in and the credits at 0, written by the load
    // itself.
    expected.U16(1).U16(1).U8(12).U32(Stone).Fill(175, 0).U16(0).U8(2).Fill(35, 0).U8(3).U32(Sand).U16(0).U32(0);
    EXPECT_EQ(TestFiles::ReadBytes(InventoryPath()), expected.m_bytes);
}

TEST_F(PlayerFiles, AVersion1InventoryLoadsWithoutBeingRewrittenAndSavesInPlace)
{
    std::vector<uint8_t> bytes = NewInventory();
    // Count and item of the first grid slot, then the credits at 229.
    bytes[4] = 30;
    Network::PutU32(bytes.data() + 5, Dirt);
    Network::PutU32(bytes.data() + 229, 17);
    WriteFile(InventoryPath(), bytes);
    // Comparing bytes alone would miss a rewrite with equal content, so the time of the last write
    // is held as well.
    const auto stamp = fs::last_write_time(InventoryPath());
    ASSERT_TRUE(Items().LoadInventoryFile(u"Ann Lee"));
    EXPECT_EQ(At(Items(), kContainerInventory, 0), (ItemSlot{30, Dirt}));
    PawnItemSlots slots;
    // Read hands the slots to a callback; the copy lets them be checked after it returns.
    Items().Read([&](const PawnItemSlots& read) { slots = read; });
    EXPECT_EQ(slots.m_credits, 17);
    EXPECT_EQ(fs::last_write_time(InventoryPath()), stamp);
    EXPECT_EQ(TestFiles::ReadBytes(InventoryPath()), bytes);
    // The new items join the Dirt already in slot 0, so the count byte at offset 4 goes from 30 to
    // 34.
    Items().AddItems(Dirt, 4);
    ASSERT_TRUE(Items().SaveInventoryFile(u"Ann Lee"));
    EXPECT_EQ(TestFiles::ReadBytes(InventoryPath())[4], 34);
}

TEST_F(PlayerFiles, AWrittenInventoryRecordLoadsAsItWasWithoutBeingRewritten)
{
    PawnItemSlots slots;
    // The first and last grid slots are both used, so that a record one slot too short or shifted
    // would show. The negative credits show that the sign survives the 32-bit field.
    slots.m_grid[0] = {30, Dirt};
    slots.m_grid[35] = {1, Stone};
    slots.m_bar[2] = {5, Sand};
    slots.m_bar[7] = {1, Terminal};
    slots.m_selected = 2;
    slots.m_credits = -3;
    const std::vector<uint8_t> bytes = WriteInventoryRecord(slots);
    ASSERT_EQ(bytes.size(), 233u);
    WriteFile(InventoryPath(), bytes);
    ASSERT_TRUE(Items().LoadInventoryFile(u"Ann Lee"));
    PawnItemSlots read;
    Items().Read([&](const PawnItemSlots& loaded) { read = loaded; });
    EXPECT_EQ(read.m_grid, slots.m_grid);
    EXPECT_EQ(read.m_bar, slots.m_bar);
    EXPECT_EQ(read.m_selected, 2);
    EXPECT_EQ(read.m_credits, -3);
    EXPECT_EQ(TestFiles::ReadBytes(InventoryPath()), bytes);
    // A new player's slots are written as the game writes them on a first visit.
    Items().Reset();
    Items().Read([&](const PawnItemSlots& loaded) { read = loaded; });
    EXPECT_EQ(WriteInventoryRecord(read), NewInventory());
}

// One bad field refuses only its slot or its block; the rest loads, the damaged file is kept beside as
// "inventory.bad" and the file is written again with what was kept.
TEST_F(PlayerFiles, ADamagedInventoryRefusesOnlyTheBadSlotOrBlockAndKeepsACopyBeforeItIsRewritten)
{
    struct Case {
        const char* name;
        size_t offset;  // the byte changed
        uint8_t value;
        size_t keep;    // the file cut to this many bytes (0: whole)
        bool gridTaken;
        bool secondSlotTaken;
        bool selectionTaken;
        bool creditsTaken;
    };
    // Accepted markers are 0 or 1 for the grid and 0 for the bar and the credits. A refused block
    // does not stop the ones after it, while a cut loses everything from there on. At 100 bytes
    // the grid has 19 whole slots, (100 - 4) / 5, so slots 0 and 1 survive; at 200 the selected
    // slot at 186 has been read already.
    const Case cases[] = {
        {"whole", 0, 1, 0, true, true, true, true},
        {"grid marker 0 is read too", 2, 0, 0, true, true, true, true},
        {"grid marker 2", 2, 2, 0, false, false, true, true},
        {"item bar marker 1", 184, 1, 0, true, true, false, true},
        {"credits marker 3", 227, 3, 0, true, true, true, false},
        {"a grid slot above a stack", 9, 65, 0, true, false, true, true},
        {"a grid slot of an item that does not exist", 11, 0x27, 0, true, false, true, true},
        {"a selected slot past the bar", 186, 8, 0, true, true, false, true},
        {"cut inside the grid", 0, 1, 100, true, true, false, false},
        {"cut inside the bar", 0, 1, 200, true, true, true, false},
        {"cut inside the credits", 0, 1, 231, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = NewInventory();
        // Grid slot 0 gets 5 Dirt and slot 1, at offset 9, gets 3 Stone. The slot rows spoil only
        // slot 1, so slot 0 shows that its neighbour is kept.
        bytes[4] = 5;
        Network::PutU32(bytes.data() + 5, Dirt);
        bytes[9] = 3;
        Network::PutU32(bytes.data() + 10, Stone);
        // Differs from the default of 7, so the check below can tell a selection that was read
        // from one that was refused.
        bytes[186] = 2;  // selected slot 2
        Network::PutU32(bytes.data() + 229, 17);
        // The whole and cut rows write 1 at offset 0, which already holds the low byte of version
        // 1, so for them nothing changes here.
        bytes[c.offset] = c.value;
        if (c.keep != 0) {
            bytes.resize(c.keep);
        }
        fs::remove(UserFolder() / "inventory.bad");
        WriteFile(InventoryPath(), bytes);
        // Without this, a refused field would keep the value loaded by the case before.
        Items().Reset();
        ASSERT_TRUE(Items().LoadInventoryFile(u"Ann Lee"));
        PawnItemSlots slots;
        Items().Read([&](const PawnItemSlots& read) { slots = read; });
        EXPECT_EQ(slots.m_grid[0], c.gridTaken ? (ItemSlot{5, Dirt}) : ItemSlot{});
        EXPECT_EQ(slots.m_grid[1], c.secondSlotTaken ? (ItemSlot{3, Stone}) : ItemSlot{});
        EXPECT_EQ(slots.m_selected, c.selectionTaken ? 2 : 7);
        // The Terminal is expected even when the bar is refused or cut off, because the slots
        // start from a new player's.
        EXPECT_EQ(slots.m_bar[7], (ItemSlot{1, Terminal}));
        EXPECT_EQ(slots.m_credits, c.creditsTaken ? 17 : 0);
        // These two rows are undamaged and must be left untouched: no copy beside them and no
        // rewrite. The file with grid marker 0 keeps that 0 on disk.
        const bool damaged = std::string(c.name) != "whole" && std::string(c.name) != "grid marker 0 is read too";
        if (damaged) {
            EXPECT_EQ(TestFiles::ReadBytes(UserFolder() / "inventory.bad"), bytes);
            EXPECT_EQ(TestFiles::ReadBytes(InventoryPath()), WriteInventoryRecord(slots));
        } else {
            EXPECT_FALSE(fs::exists(UserFolder() / "inventory.bad"));
            EXPECT_EQ(TestFiles::ReadBytes(InventoryPath()), bytes);
        }
    }
}

// What is left of a file cut inside a slot or a marker ends it (read as the next block, it would pass for a marker or
// the bar's selection); bytes past the last block, a file far larger than any inventory and a file of nothing but
// zeros are damage too. Each is one line, and the file is kept beside before it is written again.
TEST_F(PlayerFiles, ACutSlotEndsTheInventoryAndGrownOrZeroedFilesAreRefusedWithTheirLine)
{
    std::vector<uint8_t> grown = NewInventory();
    // Credits of 17 show that the blocks before the extra bytes are still loaded.
    Network::PutU32(grown.data() + 229, 17);
    grown.insert(grown.end(), {9, 9, 9});
    std::vector<uint8_t> noCredits = NewInventory();
    // Ends exactly before the credits marker, so the block is missing and not cut within itself.
    noCredits.resize(227);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;
        int32_t credits;
    };
    // In the first row 0, 0, 3 follow the grid marker: too few for a 5-byte slot, but read as the
    // next block they would be bar marker 0 and selected slot 3. In the second, the first leftover
    // byte would pass for selected slot 0. The selection of 7 checked below rules both out.
    const Case cases[] = {
        {"a grid slot cut short", {1, 0, 1, 0, 0, 0, 3}, "grid is cut short after 0 slots, the item bar is missing", 0},
        {"a version-0 grid slot cut short", {0, 0, 0, 0, 5}, "grid is cut short after 0 slots, the item bar is missing",
         0},
        {"the credits missing", noCredits, "is damaged: the credits are missing;", 0},
        {"grown", grown, "is damaged: 3 bytes past its end;", 17},
        {"zeroed", std::vector<uint8_t>(233, 0), "is all zeros; kept as inventory.bad", 0},
        {"far too large to be one", std::vector<uint8_t>(5000, 1), "is far too large to be an inventory file; kept as",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::CNoticeLines notices;
        fs::remove(UserFolder() / "inventory.bad");
        WriteFile(InventoryPath(), c.bytes);
        Items().Reset();
        ASSERT_TRUE(Items().LoadInventoryFile(u"Ann Lee"));
        PawnItemSlots slots;
        Items().Read([&](const PawnItemSlots& read) { slots = read; });
        EXPECT_EQ(slots.m_selected, 7);
        EXPECT_EQ(slots.m_bar[7], (ItemSlot{1, Terminal}));
        EXPECT_EQ(slots.m_credits, c.credits);
        EXPECT_EQ(notices.Count({"inventory: ", c.line}), 1u);
        // One line in total, so a file with several things wrong does not report each by itself.
        EXPECT_EQ(notices.m_lines.size(), 1u);
        EXPECT_EQ(TestFiles::ReadBytes(UserFolder() / "inventory.bad"), c.bytes);
        // The file is already whole again after the load, holding just what was kept.
        EXPECT_EQ(TestFiles::ReadBytes(InventoryPath()), WriteInventoryRecord(slots));
    }
}

// On a full disk the copy of a damaged inventory cannot be made: the file is left whole, with nothing partial beside
// it, and the player's save does not write over it until room comes back and the copy is kept first.
TEST_F(PlayerFiles, ADamagedInventoryIsNotWrittenOverOnAFullDiskUntilItsCopyIsKept)
{
    std::vector<uint8_t> damaged = NewInventory();
    damaged[4] = 5;
    Network::PutU32(damaged.data() + 5, Dirt);
    damaged[9] = 99;  // more than a stack
    Network::PutU32(damaged.data() + 10, Stone);
    WriteFile(InventoryPath(), damaged);
    {
        // No file can be written while this is in scope; the inner block ends it before the later
        // save.
        TestSupport::CFileSizeLimit full(0);
        EXPECT_FALSE(Items().LoadInventoryFile(u"Ann Lee"));
        // The load reports failure because no copy could be kept, yet the good slot is in the pawn
        // and the player can go on with it.
        EXPECT_EQ(At(Items(), kContainerInventory, 0), (ItemSlot{5, Dirt}));
        // Writing now would destroy the only record of the damaged file, so the save has to refuse
        // as well.
        EXPECT_FALSE(Items().SaveInventoryFile(u"Ann Lee"));
    }
    EXPECT_EQ(TestFiles::ReadBytes(InventoryPath()), damaged);
    EXPECT_FALSE(fs::exists(UserFolder() / "inventory.bad"));
    // The name a copy carries while it is being written; a failed attempt must not leave it
    // behind.
    EXPECT_FALSE(fs::exists(UserFolder() / "inventory.bad.saving"));

    // With room again, the same save first keeps the copy and then writes. The copy must equal the
    // damaged bytes, which shows the order: made after the write, it would hold the new record.
    ASSERT_TRUE(Items().SaveInventoryFile(u"Ann Lee"));
    EXPECT_EQ(TestFiles::ReadBytes(UserFolder() / "inventory.bad"), damaged);
    PawnItemSlots slots;
    Items().Read([&](const PawnItemSlots& read) { slots = read; });
    EXPECT_EQ(TestFiles::ReadBytes(InventoryPath()), WriteInventoryRecord(slots));
    // The slot with a count of 99 was refused on load and stays empty; it is not brought down to a
    // full stack.
    EXPECT_EQ(slots.m_grid[1], ItemSlot{});
}

TEST_F(PlayerFiles, AnInventoryOfAnUnknownVersionIsKeptBesideBeforeANewOneIsWritten)
{
    Bytes b;
    // Unlike the player file, where an unknown version is read by the newest layout, an inventory
    // of unknown version is not read at all: the player gets a new one, and the 302 old bytes live
    // on in the copy.
    b.U16(7).Fill(300, 9);
    WriteFile(InventoryPath(), b.m_bytes);
    ASSERT_TRUE(Items().LoadInventoryFile(u"Ann Lee"));
    EXPECT_EQ(TestFiles::ReadBytes(UserFolder() / "inventory.bad"), b.m_bytes);
    EXPECT_EQ(TestFiles::ReadBytes(InventoryPath()), NewInventory());
}

}  // namespace
