/*
 * Drives a game's items, crafting, world, players and environment through their shared life cycle,
 * and keeps the state that the universe file carries between sessions. On the host, Start copies
 * the chosen world, seeds the generator and loads that file before the world starts; Stop writes
 * it once the parts have stopped, then clears what belonged to that world. A guest takes its range
 * from the server information and touches no file. The play time is advanced in Update under the
 * state's lock and read through CopyPlayTime, which is also handed to the played world. The
 * players part is optional, so calls to it are guarded.
 */
#include "world/universe.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "game/game_info.h"
#include "gameinfo/save_file_io.h"
#include "graphics/graphics_api.h"
#include "graphics/material.h"
#include "network/vosk_client.h"
#include "platform/service_locator.h"
#include "resources/resource_pack.h"
#include "core/debug_log.h"
#include "core/fatal_exit.h"
#include "core/frame_context.h"
#include "core/utf.h"
#include "util/file_notice.h"
#include "util/file_system.h"
#include "util/save_paths.h"
#include "world/chunk_convertor.h"
#include "world/chunk_file.h"
#include "world/played_world.h"
#include "world/world_gen_noise.h"

namespace Multiverse {

namespace {

// A universe file holds 42 bytes and 14 per source block; a world has far fewer than a million of those.
constexpr size_t kMaxFileBytes = 42 + 14 * 1024 * 1024;

// Takes 16 bytes in file order (4, 4 and 8) and stops at the first read that fails. Each file
// version begins its record with these, so they can be read before the rest is understood.
bool ReadPlayTime(App::CByteReader& reader, PlayTimeStamp& time)
{
    return reader.F32(time.m_fraction) && reader.U32(time.m_reserved) && reader.U64(time.m_seconds);
}

// Takes 14 bytes; the order has to match WriteClock field by field.
bool ReadClock(App::CByteReader& reader, WorldTime& clock)
{
    return reader.U8(clock.m_leapYear) && reader.U8(clock.m_minute) && reader.U8(clock.m_hour) &&
           reader.U8(clock.m_weekday) && reader.I32(clock.m_year) && reader.F32(clock.m_fraction) &&
           reader.U16(clock.m_dayOfYear);
}

// A play time is whole seconds and a fraction of the next one. A fraction that cannot be (garbage would run the
// clock on it and be stamped into every chunk file saved from then on) starts again from 0; the whole seconds are
// kept, since every drop lying in the world and every chunk file is stamped with them. Said in a notice line.
void MendPlayTime(const std::u16string& path, PlayTimeStamp& time)
{
    // The range is the one AdvancePlayTime keeps: 0.25 passes, 1.0 does not. An infinite fraction
    // would keep that method's loop from ending, since taking 1 away never brings it below 1.
    if (std::isfinite(time.m_fraction) && time.m_fraction >= 0.0f && time.m_fraction < 1.0f) {
        return;
    }
    Util::FileNotice(path, "holds a fraction of a second of play time that cannot be",
                     "the fraction starts again from 0 and the " + std::to_string(time.m_seconds) +
                         " whole seconds are kept");
    time.m_fraction = 0.0f;
}

// A clock value the world clock can run on: every field inside the range the clock itself keeps it in.
bool IsSoundClock(const WorldTime& clock)
{
    // The day of the year counts from 0, so the last one is 364, or 365 in a leap year. The leap
    // flag is tested first because it is added into that limit.
    return clock.m_leapYear <= 1 && clock.m_minute < 60 && clock.m_hour < 24 && clock.m_weekday < 7 &&
           clock.m_year >= 0 && std::isfinite(clock.m_fraction) && clock.m_fraction >= 0.0f &&
           clock.m_fraction < 1.0f && clock.m_dayOfYear < 365 + clock.m_leapYear;
}

void WriteClock(App::CByteWriter& writer, const WorldTime& clock)
{
    writer.U8(clock.m_leapYear);
    writer.U8(clock.m_minute);
    writer.U8(clock.m_hour);
    writer.U8(clock.m_weekday);
    writer.I32(clock.m_year);
    writer.F32(clock.m_fraction);
    writer.U16(clock.m_dayOfYear);
}

}  // namespace

CUniverse::CUniverse()
{
    // The universe file reads and writes the world's own clock; tests may put their own links in.
    m_links.m_readClock = [this] { return m_world.Clock().Read(); };
    m_links.m_writeClock = [this](const WorldTime& time) { m_world.Clock().Write(time); };
    m_links.m_convertChunkFile = [](const std::u16string& path) { GetChunkConvertor().Convert(path); };
    m_environment.m_readClock = [this] { return m_world.Clock().Read(); };
    // The world and the universe file work on the same map, so what the world changes in it is in
    // the next save.
    m_world.m_sourceBlocks = &m_state.m_sourceBlocks;
}

// The play time source captures this object. When Stop has not run, it has to be withdrawn here,
// or the played world would call into a destroyed universe.
CUniverse::~CUniverse()
{
    if (m_playTimeShared) {
        GetPlayedWorld().SetPlayTimeSource({});
    }
}

// The text is hashed as it stands: "42" is not read as a number, and a change in the text's
// letters or spaces changes what is hashed.
uint64_t CUniverse::SeedFromText(const std::u16string& seedText)
{
    return HashName(std::u16string_view(seedText));
}

// Follows the world copied into m_state, so on the host it names the right file only after Start
// has made that copy.
std::u16string CUniverse::FilePath() const
{
    return m_state.m_world.m_folder + std::u16string(Util::kUniverseSuffix);
}

// The item and crafting lists are published through Actors before the world and the players are
// initialised. The pointers go to members of this object and hold only as long as it lives.
void CUniverse::Init()
{
    m_items.Init();
    Actors::SetItemList(&m_items);
    m_crafting.Init();
    Actors::SetCraftingList(&m_crafting);
    m_world.Init();
    if (m_players != nullptr) {
        m_players->Init();
    }
    m_environment.Init();
}

void CUniverse::Load()
{
    m_items.Load();
    m_world.Load();
    if (m_players != nullptr) {
        m_players->Load();
    }
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    // A pack without this material is passed over and the load goes on.
    if (Graphics::CMaterial* pMaterial = pack.FindMaterial(HashName(std::string_view("lost_source_corrupt")))) {
        pMaterial->SetTexture(0, pack.FindTexture(HashName(std::string_view("pixel_dissolve_cube"))));
    }
    m_environment.Load();
}

void CUniverse::Reset()
{
    m_world.Reset();
    if (m_players != nullptr) {
        m_players->Reset();
    }
    // The counter returns to 0 before a game starts; a current-version universe file then puts its
    // own value in during Start.
    if (m_links.m_writeCreatureCounter) {
        m_links.m_writeCreatureCounter(0);
    }
    m_environment.Reset();
}

// The order matters: the seed, the clock and the source blocks have to be in place before
// m_world.Start, and the view distance needs the world record copied here. The start hook runs
// last, when the parts are up.
void CUniverse::Start()
{
    m_world.m_endpoint = m_endpoint;
    if (m_isHost) {
        if (m_currentWorld == nullptr) {
            App::FatalExit(App::kFatalInternal, "a hosted game started without a world");
        }
        // A copy, so later changes to the chosen world's entry do not reach the running game.
        m_state.m_world = *m_currentWorld;
        GetPlayedWorld().SetFolder(m_state.m_world.m_folder);
        GetPlayedWorld().SetPlayTimeSource([this] { return CopyPlayTime(); });
        // Remembers that a callback into this object is out, so that Stop or the destructor
        // withdraws it.
        m_playTimeShared = true;
        WorldGenerator& generator = GetWorldGenerator();
        generator.m_seed = SeedFromText(m_state.m_world.m_seedText);
        generator.m_noise.Seed(generator.m_seed);
        m_state.m_usersFolder = m_state.m_world.m_folder + std::u16string(Util::kUsersSuffix);
        Util::EnsureFolder(m_state.m_usersFolder);
        LoadUniverseFile();
    }
    StartViewDistance();
    m_world.Start();
    if (m_players != nullptr) {
        m_players->Start();
    }
    m_environment.Start();
    if (m_startHook) {
        m_startHook();
    }
}

void CUniverse::StartViewDistance()
{
    // The world's range: the hosted world's own, or what the host's server information says.
    if (m_isHost) {
        m_world.m_worldRange = m_state.m_world.m_range;
        // When the endpoint is not a CVoskClient, the range stays as it was.
        m_world.m_worldType = m_state.m_world.m_worldType;
    } else if (auto* pClient = dynamic_cast<Network::CVoskClient*>(m_endpoint); pClient != nullptr) {
        m_world.m_worldRange = pClient->GetServerInfo().m_range;
    }
    App::CGameSettings& settings = App::CGameInfo::Get().m_settings;
    // The world's range caps the player's setting: 24 asked for in a world of range 16 gives 16.
    m_world.m_viewDistance = std::min<uint32_t>(settings.m_video.m_pending.m_viewDistance, m_world.m_worldRange);
    settings.m_viewDistance = m_world.m_viewDistance;
    // Applies a change made during play under the same cap and returns the distance granted, which
    // may be less than the one asked for. It captures this object, so Stop takes it away again.
    App::CGameInfo::Get().m_applyViewDistance = [this](uint32_t requested) {
        m_world.m_viewDistance = std::min<uint32_t>(requested, m_world.m_worldRange);
        // There may be no local client yet; the stored distance is set all the same.
        if (std::shared_ptr<CWorldClient> local = m_world.LocalClient()) {
            local->SetViewDistance(m_world.m_viewDistance);
        }
        return m_world.m_viewDistance;
    };
}

void CUniverse::Update()
{
    // The host alone counts play time, and does so before the world's update, so that the world
    // works with this frame's time.
    if (m_isHost) {
        AdvancePlayTime(App::CFrameContext::Get().m_frameClock.m_delta);
    }
    m_world.Update();
    if (m_players != nullptr) {
        m_players->Update();
    }
    m_environment.Update();
}

void CUniverse::Render()
{
    m_environment.Render();
    m_world.Render();
    if (m_players != nullptr) {
        m_players->Render();
    }
}

void CUniverse::RenderOverlay()
{
    if (m_players != nullptr) {
        m_players->RenderOverlay();
    }
}

void CUniverse::OnResize(App::CPanel* pPanel)
{
    if (m_players != nullptr) {
        m_players->OnResize(pPanel);
    }
}

void CUniverse::Stop()
{
    // The GPU is waited for first, since frames already submitted may still use what the parts let
    // go of below.
    if (Graphics::CGraphicsAPI* pGraphics = App::CServiceLocator::Get().m_graphics) {
        pGraphics->WaitForGpu();
    }
    if (m_stopHook) {
        m_stopHook();
    }
    m_environment.Stop();
    if (m_players != nullptr) {
        m_players->Stop();
    }
    m_world.Stop();
    App::CGameInfo::Get().m_applyViewDistance = nullptr;
    if (m_isHost) {
        // Saved after the world has stopped, so the file holds its final state, and before
        // ForgetHostedWorld, which would leave an empty record to write.
        SaveUniverseFile();
        ForgetHostedWorld();
    }
}

// Without this the next hosted world could inherit the play time and source blocks: a world with
// no file yet gets one written from whatever m_state holds.
void CUniverse::ForgetHostedWorld()
{
    {
        std::unique_lock lock(m_state.m_lock);
        m_state.m_record.m_playTime = PlayTimeStamp{};
    }
    m_state.m_record.m_converted = 0;
    m_state.m_sourceBlocks.Clear();
    if (m_playTimeShared) {
        GetPlayedWorld().SetPlayTimeSource({});
        m_playTimeShared = false;
    }
}

// Runs in the reverse order of Init, so the item list outlives the parts set up after it.
void CUniverse::Release()
{
    m_environment.Release();
    if (m_players != nullptr) {
        m_players->Release();
    }
    m_world.Release();
    m_crafting.Release();
    m_items.Release();
}

// Carries whole seconds out of the fraction: 90 s and 0.75 with a delta of 0.5 becomes 91 s and
// 0.25. It loops because a long frame may bring more than one second.
void CUniverse::AdvancePlayTime(float delta)
{
    std::unique_lock lock(m_state.m_lock);
    PlayTimeStamp& time = m_state.m_record.m_playTime;
    time.m_fraction += delta;
    while (time.m_fraction >= 1.0f) {
        time.m_fraction -= 1.0f;
        ++time.m_seconds;
    }
}

PlayTimeStamp CUniverse::CopyPlayTime() const
{
    // Both parts are copied under one hold of the lock, so a reader never gets a new fraction with
    // the old seconds.
    std::shared_lock lock(m_state.m_lock);
    return m_state.m_record.m_playTime;
}

// The caller has checked that the version's fixed part is there, so the result of ReadPlayTime
// needs no test.
void CUniverse::TakeOverOlderRecord(uint16_t version, App::CByteReader& reader)
{
    PlayTimeStamp time;
    ReadPlayTime(reader, time);
    MendPlayTime(FilePath(), time);
    {
        std::unique_lock lock(m_state.m_lock);
        m_state.m_record.m_playTime = time;
    }
    uint16_t converted = 0;
    // A version-0 file has no such field; the version test comes first so that nothing is read for
    // it, and the flag falls to 0, which makes the caller convert the chunk files.
    if (version >= 1 && reader.U16(converted)) {
        m_state.m_record.m_converted = converted;
    } else {
        m_state.m_record.m_converted = 0;
    }
    // A version-2 file's creature id is read and dropped: the counter stays where Reset put it.
}

// Fills m_state and the linked clock and creature counter from the file. A file that cannot be
// used is set aside and a new one written from the current state; when setting it aside fails,
// this method returns without writing, so the file stays as it was found.
void CUniverse::LoadUniverseFile()
{
    if (!Util::IsFolderPresent(m_state.m_world.m_folder)) {
        return;
    }
    const std::u16string path = FilePath();
    std::vector<uint8_t> bytes;
    const App::FileReadResult read = App::ReadSaveFile(path, kMaxFileBytes, bytes);
    if (read == App::FileReadResult::kAbsent) {
        // With no file there is nothing to take over, and the chunk files are not converted: the
        // save marks them as converted at once.
        SaveUniverseFile();
        return;
    }
    if (read != App::FileReadResult::kOk) {
        if (!App::SetAsideBadFile(path,
                                  read == App::FileReadResult::kTooLarge ? "is far too large to be a universe file"
                                                                         : "cannot be read",
                                  "the world goes on with a new universe file")
                 .empty()) {
            SaveUniverseFile();
        }
        return;
    }

    App::CByteReader reader(bytes);
    uint16_t version = 0;
    // Sizes of the fixed part after the version, by version.
    static constexpr size_t kFixedBytes[4] = {16, 18, 22, kUniverseRecordBytes + 4};
    // A file whose blocks were lost reads as zeros, which would pass for a version-0 file of no play time.
    const char* problem = App::IsAllZeros(bytes) ? "is all zeros" : nullptr;
    // The version is compared before it indexes the table, which has no entry for a later format.
    // A version-1 file with 17 bytes after the version is short of its 18, yet its 16 bytes of
    // play time can still be kept below.
    if (problem == nullptr &&
        (!reader.U16(version) || (version <= kFileVersion && reader.Remaining() < kFixedBytes[version]))) {
        problem = "is cut short";
        // Every version begins with the play time; when that much is there it is kept, since every drop lying in
        // the world and every chunk file is stamped with it.
        PlayTimeStamp time;
        if (version <= kFileVersion && ReadPlayTime(reader, time)) {
            MendPlayTime(path, time);
            std::unique_lock lock(m_state.m_lock);
            m_state.m_record.m_playTime = time;
        }
    }
    if (problem != nullptr) {
        if (!App::SetAsideBadFile(path, problem, "the world goes on with a new universe file").empty()) {
            // The save takes the play time from m_record, so what was rescued above goes into the
            // new file.
            SaveUniverseFile();
        }
        return;
    }
    // A version-2 file with 25 bytes after the version has 3 too many. The current version is not
    // measured here because its source blocks follow the fixed part; its surplus shows once they
    // are read.
    if (version < kFileVersion && reader.Remaining() > kFixedBytes[version]) {
        // What the version holds is read; the rest is no part of it. The file is written again (now for an older
        // version, at the end of the game for this one) only once a copy of it is kept.
        App::KeepBadCopy(path,
                         "holds " + std::to_string(reader.Remaining() - kFixedBytes[version]) +
                             " bytes past the end of a version-" + std::to_string(version) + " file",
                         "they are left out and the rest is loaded");
    }

    if (version == kFileVersion) {
        UniverseStateRecord record;
        uint32_t count = 0;
        ReadPlayTime(reader, record.m_playTime);
        ReadClock(reader, record.m_clock);
        reader.U16(record.m_converted);
        reader.I32(record.m_nextCreatureId);
        reader.U32(count);
        // Widened to 64 bits before multiplying: 400 million entries of 14 bytes come to 5.6
        // billion, which would wrap in 32 bits and could pass the test. The record is still local
        // here, so a refused file changes nothing in m_state.
        if (static_cast<uint64_t>(count) * kSourceBlockBytes > reader.Remaining()) {
            if (!App::SetAsideBadFile(path,
                                      "claims " + std::to_string(count) + " source blocks it does not hold",
                                      "the world goes on with a new universe file")
                     .empty()) {
                SaveUniverseFile();
            }
            return;
        }
        MendPlayTime(path, record.m_playTime);
        if (!IsSoundClock(record.m_clock)) {
            Util::FileNotice(path, "holds a world clock that cannot be",
                             "the clock starts again at the first morning");
            record.m_clock = WorldTime{};
        }
        {
            // The lock is held for the record because it contains the play time.
            std::unique_lock lock(m_state.m_lock);
            m_state.m_record = record;
        }
        m_state.m_sourceBlocks.Clear();
        for (uint32_t i = 0; i < count; ++i) {
            WorldBlockIndexKey key;
            uint16_t id = 0;
            reader.I32(key.x);
            reader.I32(key.y);
            reader.I32(key.z);
            reader.U16(id);
            m_state.m_sourceBlocks.Insert(key, id);
        }
        if (!reader.AtEnd()) {
            App::KeepBadCopy(path, "holds " + std::to_string(reader.Remaining()) + " bytes past its last source block",
                             "they are left out and the rest is loaded");
        }
        // The counter and the clock are handed on before any save below, because SaveUniverseFile
        // reads both back through the links and would otherwise write the old values.
        if (m_links.m_writeCreatureCounter) {
            m_links.m_writeCreatureCounter(record.m_nextCreatureId);
        }
        if (m_links.m_writeClock) {
            m_links.m_writeClock(record.m_clock);
        }
        // The flag is saved only after the conversion has gone through, so a run cut off halfway
        // starts over at the next load.
        if (record.m_converted != 1) {
            ConvertChunkFiles();
            m_state.m_record.m_converted = 1;
            SaveUniverseFile();
        }
        return;
    }

    if (version < kFileVersion) {
        TakeOverOlderRecord(version, reader);
    } else {
        // A later format: kept beside the new file rather than written over.
        if (App::SetAsideBadFile(path, "has the unknown version " + std::to_string(version),
                                 "the world goes on with a new universe file")
                .empty()) {
            return;
        }
        m_state.m_record.m_converted = 0;
    }
    // Reached by older files and by a later format just set aside. The save that follows marks the
    // files as converted, so the conversion has to come before it.
    if (m_state.m_record.m_converted != 1) {
        ConvertChunkFiles();
    }
    SaveUniverseFile();
}

// Writes the current format from the live state and gives false when the world's folder is gone.
// The flag is always written as 1, so a caller with unconverted chunk files has to convert them
// first.
bool CUniverse::SaveUniverseFile()
{
    if (!Util::IsFolderPresent(m_state.m_world.m_folder)) {
        return false;
    }
    m_state.m_record.m_converted = 1;
    // Clock and counter live outside the record during play and are fetched now. Without a link,
    // the value last held in the record is written.
    if (m_links.m_readCreatureCounter) {
        m_state.m_record.m_nextCreatureId = m_links.m_readCreatureCounter();
    }
    if (m_links.m_readClock) {
        m_state.m_record.m_clock = m_links.m_readClock();
    }
    const PlayTimeStamp time = CopyPlayTime();

    App::CByteWriter writer;
    // The order of the fields is the file format and has to match LoadUniverseFile. The fixed part
    // comes to 42 bytes and each source block adds 14, so two blocks make a file of 70 bytes.
    writer.U16(kFileVersion);
    writer.F32(time.m_fraction);
    // The reserved field is written as 0, whatever an earlier file held there.
    writer.U32(0);
    writer.U64(time.m_seconds);
    WriteClock(writer, m_state.m_record.m_clock);
    writer.U16(m_state.m_record.m_converted);
    writer.I32(m_state.m_record.m_nextCreatureId);
    // Entries are gathered under one hold of the map's lock, so the count matches the entries written.
    std::vector<std::pair<WorldBlockIndexKey, uint16_t>> entries;
    m_state.m_sourceBlocks.ForEach([&](const WorldBlockIndexKey& key, uint16_t id) { entries.emplace_back(key, id); });
    writer.U32(static_cast<uint32_t>(entries.size()));
    for (const auto& [key, id] : entries) {
        writer.I32(key.x);
        writer.I32(key.y);
        writer.I32(key.z);
        writer.U16(id);
    }
    return App::WriteSaveFile(FilePath(), writer.m_bytes);
}

// Gathers the chunk files of all region folders first and converts them afterwards, so that files
// the converter writes cannot disturb a folder still being listed. Without a folder or a converter
// link it does nothing.
void CUniverse::ConvertChunkFiles()
{
    const std::u16string& folder = m_state.m_world.m_folder;
    if (!Util::IsFolderPresent(folder) || !m_links.m_convertChunkFile) {
        return;
    }
    const std::u16string regions = folder + std::u16string(Util::kRegionsSuffix);
    Util::CSubdirectorySearch search;
    std::u16string region;
    std::vector<std::u16string> files;
    for (bool found = Util::FindFirstSubdirectory(regions, search, region, nullptr); found;
         found = search.FindNext(region, nullptr)) {
        // With the error code passed in, a region folder that cannot be opened yields no entries
        // instead of throwing, and the search goes on to the next.
        std::error_code error;
        const std::filesystem::path regionPath(Util::WideToUtf8(regions + region));
        for (const auto& entry : std::filesystem::directory_iterator(regionPath, error)) {
            // Only chunk files: never the damaged ones kept beside (".bad") nor a save cut off (".saving").
            if (entry.is_regular_file(error) && !entry.is_symlink(error) &&
                CChunkFile::IsChunkFileName(entry.path().filename().string())) {
                files.push_back(regions + region + u"/" + Util::Utf8ToWide(entry.path().filename().string()));
            }
        }
    }
    for (const std::u16string& file : files) {
        m_links.m_convertChunkFile(file);
    }
}

bool CUniverse::FindOrCreateUser(const std::u16string& name, const std::function<void(CUserInfo&)>& fn)
{
    return m_state.m_users.FindOrCreateUser(name, fn);
}

}  // namespace Multiverse
