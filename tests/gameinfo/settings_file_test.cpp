/*
 * Checks how CGameSettings reads its settings file, falls back to defaults and writes the file
 * again, using real files in a temporary folder. DefaultFile builds the expected 396 bytes by hand
 * from 84 bytes of section blocks and 104 binding cells, while CustomFile lets the class itself
 * save a file with changed values. Many tests damage such a file at a known offset, load it, and
 * compare the committed values and the bytes left on disk. The offsets are plain numbers, so a
 * change of layout has to reach DefaultBlocks, CellOffset and the case tables together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "gameinfo/game_settings.h"
#include "support/file_bytes.h"
#include "support/notice_lines.h"
#include "support/temp_folder.h"

namespace {

using App::CGameSettings;
using App::SettingsBinding;
using TestFiles::Bytes;

// The first 84 bytes of a file holding the defaults, written out from the tables of the settings.
Bytes DefaultBlocks(uint16_t version)
{
    Bytes file;
    file.U16(version);
    // Eight bytes at offsets 2 to 9, then the frame-rate cap at 10. The resolution list is the
    // byte at 5 and m_resolution[2] the byte at 8, and the damage cases overwrite both.
    file.U8(1).U8(0).U8(0).U8(0).U8(0).U8(1).U8(3).U8(1).F32(300.0f);
    // Three floats at 14, 18 and 22, then eleven bytes from 26 to 36. The view distance (8) is the
    // first of those bytes and the fog flag (1) the last.
    file.F32(1.0f).F32(1.0f).F32(1.0f).U8(8).U8(2).U8(4).U8(3).U8(3).U8(3).U8(2).U8(1).U8(1).U8(1).U8(1);
    // One byte at 37, then five floats from 38 on; the first of them is the master volume.
    file.U8(0).F32(0.5f).F32(1.0f).F32(1.0f).F32(1.0f).F32(1.0f);
    // The field of view sits at 58, followed by three bytes at 62 to 64.
    file.F32(65.0f).U8(1).U8(1).U8(0);
    // The control scheme is the byte at 65. Four floats and two bytes follow and end at 83, so the
    // first binding cell starts at 84.
    file.U8(0).F32(3.0f).F32(3.0f).F32(3.0f).F32(3.0f).U8(0).U8(0);
    return file;
}

// The device byte of a stored cell. 4 is the first value outside this set, and kNone with a
// nonzero code does not count as a valid cell either; the out-of-range cases use both.
enum : uint8_t { kNone = 0, kKey = 1, kMouse = 2, kPad = 3 };

// Per slot: scheme 0 column 0, scheme 0 column 1, scheme 1 column 0 (scheme 1 column 1 is always empty).
const SettingsBinding kDefaultCells[26][3] = {
    {{kMouse, 0}, {}, {kPad, 0}},          {{kMouse, 1}, {}, {kPad, 2}},
    {{kKey, 0x1B}, {}, {kPad, 1}},         {{kKey, 0x1B}, {}, {kPad, 7}},
    {{kKey, 0x57}, {kKey, 0x26}, {kPad, 18}}, {{kKey, 0x53}, {kKey, 0x28}, {kPad, 19}},
    {{kKey, 0x41}, {kKey, 0x25}, {kPad, 16}}, {{kKey, 0x44}, {kKey, 0x27}, {kPad, 17}},
    {{kMouse, 10}, {}, {kPad, 22}},        {{kMouse, 10}, {}, {kPad, 23}},
    {{kMouse, 9}, {}, {kPad, 20}},         {{kMouse, 9}, {}, {kPad, 21}},
    {{kKey, 0x10}, {}, {kPad, 4}},         {{kKey, 0x20}, {}, {kPad, 0}},
    {{kKey, 0x46}, {}, {kPad, 2}},         {{kMouse, 0}, {}, {kPad, 15}},
    {{kMouse, 1}, {}, {kPad, 5}},          {{kKey, 0x51}, {}, {kPad, 9}},
    {{kMouse, 5}, {}, {kPad, 10}},         {{kMouse, 6}, {}, {kPad, 11}},
    {{kKey, 0x49}, {}, {kPad, 13}},        {{kKey, 0x54}, {}, {}},
    {{kKey, 0x47}, {}, {kPad, 6}},         {{kKey, 0x4B}, {}, {}},
    {{kKey, 0x0D}, {}, {}},                {{kKey, 0x74}, {}, {}},
};

// Maps scheme, slot and column to the three-entry rows of kDefaultCells. Scheme 1 needs its own
// branch because its column 0 is stored as entry 2 and its column 1 has no entry: (1, 4, 0) gives
// {kPad, 18}, while (0, 4, 1) gives {kKey, 0x26}. The slot must be below 26 and the column below
// 2, since nothing is checked here.
SettingsBinding DefaultCell(uint32_t scheme, uint32_t slot, uint32_t column)
{
    if (scheme == 1) {
        return column == 0 ? kDefaultCells[slot][2] : SettingsBinding{};
    }
    return kDefaultCells[slot][column];
}

// Appends one cell of three bytes, the device first and then the 16-bit code. The 3 in CellOffset
// depends on this size.
Bytes& PutCell(Bytes& file, const SettingsBinding& cell)
{
    return file.U8(cell.m_device).U16(cell.m_code);
}

// The loops run scheme, then slot, then column, with the column changing fastest. CellOffset
// assumes the same order. 2 schemes of 26 slots with 2 columns of 3 bytes make 312 bytes, and with
// the 84 before them 396.
Bytes DefaultFile()
{
    Bytes file = DefaultBlocks(3);
    for (uint32_t scheme = 0; scheme < 2; ++scheme) {
        for (uint32_t slot = 0; slot < 26; ++slot) {
            for (uint32_t column = 0; column < 2; ++column) {
                PutCell(file, DefaultCell(scheme, slot, column));
            }
        }
    }
    return file;
}

// Byte position of a cell in a version 3 file. Scheme 0, slot 4, column 0 is cell 8 and starts at
// 84 + 8 * 3 = 108; the last cell, scheme 1, slot 25, column 1, starts at 393 and ends the file at
// 396. Older versions have fewer slots per scheme, so their second scheme does not start where
// this says.
size_t CellOffset(uint32_t scheme, uint32_t slot, uint32_t column)
{
    return 84 + ((scheme * 26 + slot) * 2 + column) * 3;
}

// Overwrites bytes in place and never grows the file. The offset plus the length of the patch must
// stay within the file, because std::copy does not check the destination.
void Patch(std::vector<uint8_t>& file, size_t offset, const Bytes& bytes)
{
    std::copy(bytes.m_bytes.begin(), bytes.m_bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
}

// GoogleTest constructs a new fixture for each test, so m_folder is constructed anew as well and
// no test relies on files left by another.
class SettingsFileTest : public ::testing::Test {
protected:
    std::filesystem::path FilePath() const { return m_folder.Path() / "settings"; }
    // Names the same file as FilePath, in the string form the CGameSettings constructor is given.
    // The two must stay in step, or the tests would inspect a file the class never touches.
    std::u16string WidePath() const { return m_folder.Wide("settings"); }

    // A file whose values differ from the defaults in the places the damage cases look at.
    std::vector<uint8_t> CustomFile()
    {
        CGameSettings settings(WidePath());
        // Index 3 is the resolution list and index 6 is m_resolution[2]. An entry of 5 is kept
        // with list 2, whereas the damage case with 7 in the same place falls back to 3.
        settings.SetGeneralBool(3, 2);
        settings.SetGeneralBool(6, 5);
        settings.SetAudio(1, 0.8f);
        settings.SetFieldOfView(90.0f);
        settings.SetBinding(4, 0, {kKey, 'Z'});
        // SetBinding takes no scheme and edits the one currently selected. Switching to scheme 1
        // first puts the next binding at (1, 25, 0); the scheme is then set back to 0 so that the
        // file keeps the default there.
        settings.SetControls(0, 1.0f);
        settings.SetBinding(25, 0, {kPad, 3});
        settings.SetControls(0, 0.0f);
        // The file holds what was applied.
        settings.m_general.Commit();
        settings.m_audio.Commit();
        settings.m_gameplay.Commit();
        settings.m_bindings.Commit();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(settings.Save());
        return TestFiles::ReadBytes(FilePath());
    }

    TestSupport::CTempFolder m_folder;
};

TEST_F(SettingsFileTest, WithoutAFileTheDefaultsAreWrittenAsVersion3Of396Bytes)
{
    {
        CGameSettings settings(WidePath());
        settings.Load();
        // Read while the settings object is still alive, which shows that Load itself writes the
        // missing file and does not leave it to the end of the object.
        const std::vector<uint8_t> file = TestFiles::ReadBytes(FilePath());
        ASSERT_EQ(file.size(), 396u);
        EXPECT_EQ(file, DefaultFile().m_bytes);
        // The frame-rate cap of 300.0 at offset 10.
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 10, file.begin() + 14), (std::vector<uint8_t>{0, 0, 0x96, 0x43}));
    }
    // Leaving writes the same bytes again.
    EXPECT_EQ(TestFiles::ReadBytes(FilePath()), DefaultFile().m_bytes);
}

TEST_F(SettingsFileTest, SavedValuesLoadIntoBothCopiesWithNothingDirty)
{
    const std::vector<uint8_t> custom = CustomFile();
    CGameSettings settings(WidePath());
    settings.Load();
    // Load has to fill both copies. If only the committed one were filled, the pending one would
    // still hold defaults and look like an unapplied edit.
    for (const auto* copy : {&settings.m_general.m_pending, &settings.m_general.m_committed}) {
        EXPECT_EQ(copy->m_resolutionList, 2);
        EXPECT_EQ(copy->m_resolution[2], 5);
    }
    EXPECT_EQ(settings.m_audio.m_committed.m_master, 0.8f);
    EXPECT_EQ(settings.m_gameplay.m_committed.m_fieldOfView, 90.0f);
    EXPECT_EQ(settings.m_bindings.m_committed.At(0, 4, 0), (SettingsBinding{kKey, 'Z'}));
    EXPECT_EQ(settings.m_bindings.m_committed.At(1, 25, 0), (SettingsBinding{kPad, 3}));
    EXPECT_EQ(settings.m_audio.m_dirtyCount + settings.m_bindings.m_dirtyCount + settings.m_general.m_dirtyCount, 0u);
    EXPECT_TRUE(settings.Save());
    // Loading and saving without an edit gives back the same bytes, so no value is lost or rounded
    // on the way.
    EXPECT_EQ(TestFiles::ReadBytes(FilePath()), custom);
}

TEST_F(SettingsFileTest, OlderVersionsMoveTheirBindingSlotsAndAreRewrittenAsVersion3)
{
    // Old slots 21 and up land here; every current slot not named keeps its default.
    const std::vector<uint32_t> moved[3] = {{24}, {24, 25}, {22, 23, 24, 25}};
    // Each slot costs 12 bytes over both schemes and columns, so the sizes below are 84 + 22 * 12
    // = 348, 84 + 23 * 12 = 360 and 84 + 25 * 12 = 384.
    const uint32_t oldSlots[3] = {22, 23, 25};
    const size_t fileBytes[3] = {348, 360, 384};
    for (uint16_t version = 0; version < 3; ++version) {
        SCOPED_TRACE(version);
        const auto oldCell = [](uint32_t scheme, uint32_t slot, uint32_t column) {
            // Gives every old cell its own key code, so a cell that lands in the wrong slot,
            // scheme or column shows up. The highest, for slot 24, scheme 1, column 1, is 0x30 +
            // 96 + 2 + 1 = 147, still below the refused code 255.
            return SettingsBinding{kKey, static_cast<uint16_t>(0x30 + slot * 4 + scheme * 2 + column)};
        };
        Bytes file = DefaultBlocks(version);
        file.m_bytes[38 + 2] = 0x40;  // master volume 0.5 becomes 0.75: the blocks are read as well
        for (uint32_t scheme = 0; scheme < 2; ++scheme) {
            for (uint32_t slot = 0; slot < oldSlots[version]; ++slot) {
                PutCell(file, oldCell(scheme, slot, 0));
                PutCell(file, oldCell(scheme, slot, 1));
            }
        }
        ASSERT_EQ(file.m_bytes.size(), fileBytes[version]);
        TestFiles::WriteBytes(FilePath(), file.m_bytes);

        CGameSettings settings(WidePath());
        settings.Load();
        EXPECT_EQ(settings.m_audio.m_committed.m_master, 0.75f);
        for (uint32_t scheme = 0; scheme < 2; ++scheme) {
            for (uint32_t slot = 0; slot < 26; ++slot) {
                uint32_t from = slot;
                // Slots 0 to 20 stayed where they were in all three old versions. Later slots come
                // from the file only if the moved list names them: in version 2 the old slot 21 is
                // found at 22, and the current slot 21 keeps its default.
                bool fromFile = slot <= 20;
                for (uint32_t i = 0; i < moved[version].size(); ++i) {
                    if (moved[version][i] == slot) {
                        from = 21 + i;
                        fromFile = true;
                    }
                }
                for (uint32_t column = 0; column < 2; ++column) {
                    const SettingsBinding expected =
                        fromFile ? oldCell(scheme, from, column) : DefaultCell(scheme, slot, column);
                    EXPECT_EQ(settings.m_bindings.m_committed.At(scheme, slot, column), expected)
                        << "scheme " << scheme << " slot " << slot << " column " << column;
                }
            }
        }
        // The settings object still exists here, so the upgrade to version 3 was written by Load.
        const std::vector<uint8_t> rewritten = TestFiles::ReadBytes(FilePath());
        ASSERT_EQ(rewritten.size(), 396u);
        EXPECT_EQ(rewritten[0], 3);
        EXPECT_EQ(rewritten[1], 0);
        EXPECT_EQ(rewritten[38 + 2], 0x40);  // the rewrite carries what was read, not the defaults
    }
}

TEST_F(SettingsFileTest, ValuesOutOfRangeLoadAsTheirDefaultsAndTheRestIsKept)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        size_t offset;
        Bytes bytes;
        std::function<void(const CGameSettings&)> check;
    };
    // Each check looks at the damaged value and, in these three shared ones, also at an undamaged
    // neighbour, so that resetting the whole file would fail the case.
    const auto resolutionDefault = [](const CGameSettings& s) {
        EXPECT_EQ(s.m_general.m_committed.m_resolution[2], 3);
        EXPECT_EQ(s.m_audio.m_committed.m_master, 0.8f);
    };
    const auto masterDefault = [](const CGameSettings& s) {
        EXPECT_EQ(s.m_audio.m_committed.m_master, 0.5f);
        EXPECT_EQ(s.m_gameplay.m_committed.m_fieldOfView, 90.0f);
    };
    const auto cellDefault = [](const CGameSettings& s) {
        EXPECT_EQ(s.m_bindings.m_committed.At(0, 4, 0), (SettingsBinding{kKey, 'W'}));
        EXPECT_EQ(s.m_bindings.m_committed.At(1, 25, 0), (SettingsBinding{kPad, 3}));
    };
    // The offsets follow DefaultBlocks. The default bindings use mouse code 10 and pad code 23, so
    // 11 and 24 are the next values after codes known to be valid.
    const std::vector<Case> cases = {
        {"index past its resolution list", 8, Bytes().U8(7), resolutionDefault},
        {"unknown resolution list", 5, Bytes().U8(3),
         [](const CGameSettings& s) { EXPECT_EQ(s.m_general.m_committed.m_resolutionList, 0); }},
        {"frame-rate cap below its slider", 10, Bytes().F32(10.0f),
         [](const CGameSettings& s) { EXPECT_EQ(s.m_general.m_committed.m_frameRateCap, 300.0f); }},
        {"volume above its slider", 38, Bytes().F32(1.5f), masterDefault},
        {"volume not a number", 38, Bytes().F32(nan), masterDefault},
        {"field of view infinite", 58, Bytes().F32(-std::numeric_limits<float>::infinity()),
         [](const CGameSettings& s) { EXPECT_EQ(s.m_gameplay.m_committed.m_fieldOfView, 65.0f); }},
        {"view distance 0", 26, Bytes().U8(0),
         [](const CGameSettings& s) { EXPECT_EQ(s.m_video.m_committed.m_viewDistance, 8); }},
        {"flag of 2", 36, Bytes().U8(2), [](const CGameSettings& s) { EXPECT_EQ(s.m_video.m_committed.m_fog, 1); }},
        {"scheme 2", 65, Bytes().U8(2),
         [](const CGameSettings& s) { EXPECT_EQ(s.m_controls.m_committed.m_scheme, 0); }},
        {"key code 255", CellOffset(0, 4, 0), Bytes().U8(kKey).U16(255), cellDefault},
        {"mouse code 11", CellOffset(0, 4, 0), Bytes().U8(kMouse).U16(11), cellDefault},
        {"pad code 24", CellOffset(0, 4, 0), Bytes().U8(kPad).U16(24), cellDefault},
        {"unknown device", CellOffset(0, 4, 0), Bytes().U8(4).U16(0), cellDefault},
        {"code without a device", CellOffset(0, 4, 0), Bytes().U8(kNone).U16(5), cellDefault},
    };
    const std::vector<uint8_t> custom = CustomFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh copy of the custom file, so damage does not add up and
        // nothing an earlier settings object wrote is carried along.
        std::vector<uint8_t> file = custom;
        Patch(file, c.offset, c.bytes);
        TestFiles::WriteBytes(FilePath(), file);
        CGameSettings settings(WidePath());
        settings.Load();
        c.check(settings);
    }
}

TEST_F(SettingsFileTest, ShortFilesKeepWhatTheyHoldAndLongFilesIgnoreTheRest)
{
    const std::vector<uint8_t> custom = CustomFile();
    {
        SCOPED_TRACE("cut inside the binding table");
        // 200 bytes leave 116 for the table, which is 38 whole cells and 2 bytes of the next. The
        // cell at 108 survives; the one for (1, 25, 0) at 390 is gone and takes its default, which
        // is empty.
        TestFiles::WriteBytes(FilePath(), std::vector<uint8_t>(custom.begin(), custom.begin() + 200));
        CGameSettings settings(WidePath());
        settings.Load();
        EXPECT_EQ(settings.m_audio.m_committed.m_master, 0.8f);
        EXPECT_EQ(settings.m_bindings.m_committed.At(0, 4, 0), (SettingsBinding{kKey, 'Z'}));
        EXPECT_EQ(settings.m_bindings.m_committed.At(1, 25, 0), SettingsBinding{});
    }
    {
        SCOPED_TRACE("cut inside a float");
        // The master volume occupies bytes 38 to 41, so only half of it is left. It must take its
        // default and not be put together from two bytes, while the resolution at offset 8 is
        // still read.
        TestFiles::WriteBytes(FilePath(), std::vector<uint8_t>(custom.begin(), custom.begin() + 40));
        CGameSettings settings(WidePath());
        settings.Load();
        EXPECT_EQ(settings.m_general.m_committed.m_resolution[2], 5);
        EXPECT_EQ(settings.m_audio.m_committed.m_master, 0.5f);
        EXPECT_EQ(settings.m_gameplay.m_committed.m_fieldOfView, 65.0f);
        EXPECT_EQ(settings.m_bindings.m_committed.At(0, 4, 0), (SettingsBinding{kKey, 'W'}));
    }
    {
        SCOPED_TRACE("trailing bytes");
        std::vector<uint8_t> file = custom;
        file.insert(file.end(), 10, 0xEE);
        TestFiles::WriteBytes(FilePath(), file);
        CGameSettings settings(WidePath());
        settings.Load();
        EXPECT_EQ(settings.m_audio.m_committed.m_master, 0.8f);
        EXPECT_EQ(settings.m_bindings.m_committed.At(1, 25, 0), (SettingsBinding{kPad, 3}));
    }
}

// The settings are written over when a section is applied and when the game ends: a copy of a damaged file is kept
// first, and a file far too large to be one is set aside and written anew with the defaults. One line each.
TEST_F(SettingsFileTest, ADamagedFileIsKeptBesideBeforeTheSettingsAreWrittenOverIt)
{
    const std::vector<uint8_t> custom = CustomFile();
    std::vector<uint8_t> outOfRange = custom;
    Patch(outOfRange, 38, Bytes().F32(1.5f));
    std::vector<uint8_t> grown = custom;
    grown.insert(grown.end(), 10, 0xEE);
    struct Case {
        // line is the notice expected for the damage, and master the volume after loading: 0.5
        // where the value was lost, 0.8 where the custom one survived.
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
        float master;
    };
    const Case cases[] = {
        {"a value out of range", outOfRange,
         "settings: 1 value out of range; a copy is kept as settings.bad, the values out of range keep their defaults",
         0.5f},
        {"cut short", std::vector<uint8_t>(custom.begin(), custom.begin() + 200),
         "settings: holds 200 bytes where version 3 has 396; a copy is kept as settings.bad, the missing settings keep",
         0.8f},
        {"grown", grown, "settings: holds 406 bytes where version 3 has 396; a copy is kept as settings.bad, the bytes",
         0.8f},
        {"far too large to be one", std::vector<uint8_t>(70 * 1024, 0x33),
         "settings: is far too large to be a settings file; kept as settings.bad, the default settings are used", 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the copy of the previous case, so the one compared below must come from this
        // case. Removing a file that does not exist is not an error.
        std::filesystem::remove(m_folder.Path() / "settings.bad");
        TestFiles::WriteBytes(FilePath(), c.bytes);
        TestSupport::CNoticeLines notices;
        {
            // The inner block ends the settings object before the checks, so they cover both the
            // load and the write at the end. The notice collector outlives it and must have
            // exactly one line from the two together.
            CGameSettings settings(WidePath());
            settings.Load();
            EXPECT_EQ(settings.m_audio.m_committed.m_master, c.master);
        }
        EXPECT_EQ(notices.Count({c.line}), 1u);
        EXPECT_EQ(notices.m_lines.size(), 1u);
        EXPECT_EQ(TestFiles::ReadBytes(m_folder.Path() / "settings.bad"), c.bytes);
        EXPECT_EQ(TestFiles::ReadBytes(FilePath()).size(), 396u);
    }
}

TEST_F(SettingsFileTest, ALaterVersionIsKeptUntilThePlayerSavesAndThenStaysBesideTheNewFile)
{
    std::vector<uint8_t> later = CustomFile();
    // Changes the low byte of the version, which makes it 7 while the rest remains a valid version
    // 3 layout. The custom volume is still not taken over, as the 0.5 below shows.
    later[0] = 7;
    TestFiles::WriteBytes(FilePath(), later);
    {
        CGameSettings settings(WidePath());
        settings.Load();
        EXPECT_EQ(settings.m_audio.m_committed.m_master, 0.5f);
        settings.SetAudio(1, 0.25f);  // an edit that is never applied
    }
    EXPECT_EQ(TestFiles::ReadBytes(FilePath()), later);

    CGameSettings settings(WidePath());
    settings.Load();
    settings.SetAudio(1, 0.25f);
    // Applying a section is what permits replacing the later file. The old bytes go to a name
    // carrying their version, settings.v7, before the version 3 file takes the place.
    EXPECT_TRUE(settings.CommitAudio());
    EXPECT_EQ(TestFiles::ReadBytes(m_folder.Path() / "settings.v7"), later);
    const std::vector<uint8_t> saved = TestFiles::ReadBytes(FilePath());
    ASSERT_EQ(saved.size(), 396u);
    EXPECT_EQ(saved[0], 3);
}

TEST_F(SettingsFileTest, FileErrorsAreRefusedWithoutEndingTheProgram)
{
    {
        SCOPED_TRACE("a folder where the file belongs");
        std::filesystem::create_directory(FilePath());
        CGameSettings settings(WidePath());
        settings.Load();
        EXPECT_EQ(settings.m_audio.m_committed.m_master, 0.5f);
        EXPECT_FALSE(settings.Save());
        // The folder has to go before the next block, where CustomFile saves a file under the same
        // name.
        std::filesystem::remove(FilePath());
    }
    {
        SCOPED_TRACE("a read-only file");
        const std::vector<uint8_t> custom = CustomFile();
        std::filesystem::permissions(FilePath(), std::filesystem::perms::owner_read);
        CGameSettings settings(WidePath());
        settings.Load();
        EXPECT_EQ(settings.m_audio.m_committed.m_master, 0.8f);
        settings.SetAudio(1, 0.1f);
        // The failed write is reported through the return value, and the file on disk must keep
        // its old bytes, not end up empty or half written.
        EXPECT_FALSE(settings.CommitAudio());
        EXPECT_EQ(TestFiles::ReadBytes(FilePath()), custom);
    }
    {
        SCOPED_TRACE("no game-data folder");
        CGameSettings settings(m_folder.Wide("missing/settings"));
        settings.Load();
        EXPECT_FALSE(settings.Save());
    }
}

TEST_F(SettingsFileTest, ASaveStoresThePendingEditsOfEverySectionAndExitStoresTheUnappliedOnes)
{
    {
        CGameSettings settings(WidePath());
        settings.Load();
        settings.SetVideoValue(3, 12);  // pending on another page, not applied
        settings.SetAudio(1, 0.3f);
        EXPECT_TRUE(settings.CommitAudio());
        // A second object reads the file while the first is still open. It is declared later and
        // so destroyed first, which leaves the last write to settings with its unapplied edits.
        CGameSettings reloaded(WidePath());
        reloaded.Load();
        EXPECT_EQ(reloaded.m_video.m_committed.m_viewDistance, 12);
        EXPECT_EQ(reloaded.m_audio.m_committed.m_master, 0.3f);
        // Index 2 is the first category volume. Neither this nor the scheme below is committed, so
        // finding them after the block shows that the end of the object stored them.
        settings.SetAudio(2, 0.4f);  // left on the page unapplied when the window closes
        settings.SetControls(0, 1.0f);
    }
    CGameSettings settings(WidePath());
    settings.Load();
    EXPECT_EQ(settings.m_audio.m_committed.m_category[0], 0.4f);
    EXPECT_EQ(settings.m_audio.m_committed.m_master, 0.3f);
    EXPECT_EQ(settings.m_video.m_committed.m_viewDistance, 12);
    EXPECT_EQ(settings.m_controls.m_committed.m_scheme, 1);
}

}  // namespace
