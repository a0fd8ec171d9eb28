#include "player/player_file.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/debug_log.h"
#include "core/utf.h"
#include "gameinfo/save_file_io.h"
#include "network/wire_bytes.h"
#include "player/player_interface.h"
#include "player/player_pawn.h"
#include "player/player_vitals.h"
#include "player/user_files.h"
#include "util/file_notice.h"
#include "util/file_posix.h"
#include "util/save_paths.h"
#include "world/physical_world.h"

namespace Actors {

namespace {

constexpr size_t kReservedBytes = 48;
constexpr size_t kOldVitalsSize = 22;
constexpr uint8_t kNoOrientation = 0x20;
// A player file is a few hundred bytes at most; anything far larger is not one.
constexpr size_t kMaxPlayerFile = 4096;

bool Finite(const Math::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool V3(App::CByteReader& in, Math::Vector3& v) { return in.F32(v.x) && in.F32(v.y) && in.F32(v.z); }

// A pawn can stand only where the world is: over a block column the chunks address, from the bedrock up to one
// column's height of air above the world's top (a new player starts at 258; nothing a player does goes higher).
constexpr float kHighestStand = 512.0f;

bool IsInWorld(const Math::Vector3& position)
{
    int32_t column = 0;
    return Physics::BlockCoordinate(position.x, column) && Physics::BlockCoordinate(position.z, column) &&
           position.y >= 0.0f && position.y < kHighestStand;
}

// A respawn point is the cell of a terminal block, so a cell of the world.
bool IsWorldCell(const Math::Vector3& point)
{
    return Physics::ToBlockPosition(point.x, point.y, point.z).valid;
}

// The floats of a vitals record: signal, influence, level, countdown.
bool VitalsFinite(const std::array<uint8_t, kVitalsRecordSize>& vitals)
{
    for (size_t at : {kVitalsSignalAt, kVitalsInfluenceAt, kVitalsLevelAt, kVitalsCountdownAt}) {
        if (!std::isfinite(Network::GetF32(vitals.data() + at))) {
            return false;
        }
    }
    return true;
}

// Vitals a player can have, alive or dead: two flags, a signal between none and full, an influence of none or more,
// a level from 0 to 1, a countdown that never passes its full 15 s, and only the four vitals' bits in the mask.
bool VitalsInRange(const std::array<uint8_t, kVitalsRecordSize>& vitals)
{
    const float signal = Network::GetF32(vitals.data() + kVitalsSignalAt);
    const float level = Network::GetF32(vitals.data() + kVitalsLevelAt);
    const float countdown = Network::GetF32(vitals.data() + kVitalsCountdownAt);
    return vitals[kVitalsAliveAt] <= 1 && vitals[kVitalsSignalLostAt] <= 1 && signal >= 0.0f && signal <= 1.0f &&
           Network::GetF32(vitals.data() + kVitalsInfluenceAt) >= 0.0f && level >= 0.0f && level <= 1.0f &&
           countdown >= 0.0f && countdown <= CPlayerVitals::kCountdown &&
           Network::GetU64(vitals.data() + kVitalsMaskAt) <= kVitalsMaskBits;
}

// A version-0 record widened: the creature influence (record offset 6) did not exist and is 0.
std::array<uint8_t, kVitalsRecordSize> Widen(const std::array<uint8_t, kOldVitalsSize>& old)
{
    std::array<uint8_t, kVitalsRecordSize> wide = {};
    std::copy_n(old.begin(), 6, wide.begin());
    std::copy_n(old.begin() + 6, 16, wide.begin() + 10);
    return wide;
}

std::u16string PlayerFileOf(const std::u16string& userFolder)
{
    return userFolder + std::u16string(Util::kPlayerSuffix);
}

PlayerRecord RecordOf(CPlayerPawn& pawn)
{
    PlayerRecord record;
    const Math::Vector4 position = pawn.Position();
    const Math::Vector4 euler = pawn.Euler();
    record.m_position = {position.x, position.y, position.z};
    record.m_pitch = euler.x;
    record.m_yaw = euler.y;
    record.m_vitals = pawn.Vitals().Record();
    uint8_t orientation = kNoOrientation;
    record.m_hasRespawn = pawn.GetRespawnPoint(record.m_respawn, &orientation);
    record.m_orientation = record.m_hasRespawn ? orientation : kNoOrientation;
    return record;
}

void Apply(CPlayerPawn& pawn, const PlayerRecord& record)
{
    pawn.SetTransform({record.m_position.x, record.m_position.y, record.m_position.z, 1.0f},
                      {record.m_pitch, record.m_yaw, 0.0f, 0.0f});
    pawn.Vitals().ApplyRecord(record.m_vitals);
    if (record.m_hasRespawn) {
        pawn.SetRespawnPoint(record.m_respawn, record.m_orientation);
    } else {
        pawn.Vitals().SetRespawnPoint(false, {});
    }
}

// A new player: the file's record at the world's start point, the pawn moved there.
bool StartNewPlayer(CPlayerPawn& pawn, const std::u16string& userFolder, const std::u16string& path)
{
    PlayerRecord record;
    record.m_vitals = pawn.Vitals().Record();
    pawn.SetTransform({record.m_position.x, record.m_position.y, record.m_position.z, 1.0f}, Math::kVecZero);
    return EnsureUserFolder(userFolder) &&
           App::WriteSaveFile(path, WritePlayerRecord(record), Util::OpenFailure::kRefuse);
}

}  // namespace

size_t PlayerRecordSize(uint16_t version)
{
    constexpr size_t kPlace = 5 * 4;           // position and rotation
    constexpr size_t kRespawn = 1 + 3 * 4;     // has-respawn and the point
    switch (version) {
    case 0: return kPlace + kOldVitalsSize + kRespawn;
    case 1: return kPlace + kVitalsRecordSize + kRespawn;
    case 2: return kPlace + kVitalsRecordSize + kReservedBytes + kRespawn;
    default: return kPlace + kVitalsRecordSize + kReservedBytes + kRespawn + 1;
    }
}

bool ReadPlayerRecord(std::span<const uint8_t> bytes, uint16_t version, PlayerRecord& out, std::string* pProblem)
{
    const auto refuse = [pProblem](const char* problem) {
        if (pProblem != nullptr) {
            *pProblem = problem;
        }
        return false;
    };
    App::CByteReader in(bytes);
    PlayerRecord record;
    if (!V3(in, record.m_position) || !in.F32(record.m_pitch) || !in.F32(record.m_yaw)) {
        return refuse("is cut short");
    }
    if (version == 0) {
        std::array<uint8_t, kOldVitalsSize> old = {};
        if (!in.Bytes(old.data(), old.size())) {
            return refuse("is cut short");
        }
        record.m_vitals = Widen(old);
    } else if (!in.Bytes(record.m_vitals.data(), record.m_vitals.size()) ||
               (version > 1 && in.Take(kReservedBytes).empty())) {
        return refuse("is cut short");
    }
    uint8_t hasRespawn = 0;
    if (!in.U8(hasRespawn) || !V3(in, record.m_respawn)) {
        return refuse("is cut short");
    }
    if (version >= 3) {
        uint8_t orientation = 0;
        if (!in.U8(orientation)) {
            return refuse("is cut short");
        }
        record.m_orientation = orientation;
    }
    record.m_hasRespawn = hasRespawn != 0;
    if (!Finite(record.m_position) || !std::isfinite(record.m_pitch) || !std::isfinite(record.m_yaw) ||
        !VitalsFinite(record.m_vitals) || !Finite(record.m_respawn)) {
        return refuse("holds a value that is not a number");
    }
    // Taken over, such vitals would run the signal-loss rules on values they never reach.
    if (!VitalsInRange(record.m_vitals)) {
        return refuse("holds vitals no player can have");
    }
    out = record;
    return true;
}

std::vector<uint8_t> WritePlayerRecord(const PlayerRecord& record)
{
    App::CByteWriter out;
    out.U16(kPlayerFileVersion);
    out.F32(record.m_position.x);
    out.F32(record.m_position.y);
    out.F32(record.m_position.z);
    out.F32(record.m_pitch);
    out.F32(record.m_yaw);
    out.Bytes(record.m_vitals.data(), record.m_vitals.size());
    const uint8_t reserved[kReservedBytes] = {};
    out.Bytes(reserved, sizeof(reserved));
    out.U8(record.m_hasRespawn ? 1 : 0);
    const Math::Vector3 point = record.m_hasRespawn ? record.m_respawn : Math::Vector3{};
    out.F32(point.x);
    out.F32(point.y);
    out.F32(point.z);
    out.U8(record.m_hasRespawn ? record.m_orientation.value_or(kNoOrientation) : kNoOrientation);
    return std::move(out.m_bytes);
}

bool LoadPlayerFile(CPlayerPawn& pawn)
{
    const std::u16string name = pawn.GetName();
    const std::u16string userFolder = UserFolderOf(name);
    if (userFolder.empty()) {
        DebugLog(kLogWarning, kLogChannelGeneral, "No player file for the name %s", Util::WideToUtf8(name).c_str());
        return false;
    }
    const std::u16string path = PlayerFileOf(userFolder);
    std::vector<uint8_t> bytes;
    const UserFileRead read = ReadUserFile(path, kMaxPlayerFile, bytes);
    switch (read) {
    case UserFileRead::kAbsent:
        return StartNewPlayer(pawn, userFolder, path);
    case UserFileRead::kRefused:
        return false;
    case UserFileRead::kRead:
    case UserFileRead::kTooLarge:
        break;
    }
    PlayerRecord record;
    std::string problem = read == UserFileRead::kTooLarge ? "is far too large to be a player file"
                          : bytes.size() < 2              ? "is cut short"
                                                          : "";
    // A file whose blocks were lost reads as zeros: a version-0 record of a dead player inside the bedrock, which
    // no player can be.
    if (App::IsAllZeros(bytes)) {
        problem = "is all zeros";
    }
    const uint16_t version = bytes.size() < 2 ? 0 : Network::GetU16(bytes.data());
    const std::span<const uint8_t> body = std::span<const uint8_t>(bytes).subspan(std::min<size_t>(bytes.size(), 2));
    if (!problem.empty() || !ReadPlayerRecord(body, version, record, &problem)) {
        // The damaged bytes are kept beside; the player starts anew.
        if (App::SetAsideBadFile(path, problem, "the player starts anew at the spawn").empty()) {
            return false;
        }
        return StartNewPlayer(pawn, userFolder, path);
    }
    // A later version may add to the record; for a known one, bytes after it are no part of it. What it holds is
    // taken, and a copy of the file kept before the next save writes it again.
    if (version <= kPlayerFileVersion && body.size() > PlayerRecordSize(version)) {
        App::KeepBadCopy(path, "holds " + std::to_string(body.size() - PlayerRecordSize(version)) +
                                   " bytes past the end of its record",
                         "they are left out and the rest is loaded");
    }
    // Out there the pawn would wait in the air for ground that never comes, and be saved there again.
    if (!IsInWorld(record.m_position)) {
        Util::FileNotice(path, "holds a position outside the world", "the player starts at the spawn");
        record.m_position = PlayerRecord{}.m_position;
    }
    if (record.m_hasRespawn && !IsWorldCell(record.m_respawn)) {
        Util::FileNotice(path, "holds a respawn point outside the world", "the player has no respawn point");
        record.m_hasRespawn = false;
        record.m_respawn = {};
    }
    Apply(pawn, record);
    return true;
}

bool PlayerFileOf(CPlayerPawn& pawn, UserFileSave& file)
{
    file.m_folder = UserFolderOf(pawn.GetName());
    if (file.m_folder.empty()) {
        return false;
    }
    file.m_path = PlayerFileOf(file.m_folder);
    // The pawn's own state always: a file that went away meanwhile is written anew, the pawn stays where it is.
    file.m_bytes = WritePlayerRecord(RecordOf(pawn));
    return true;
}

bool SavePlayerFile(CPlayerPawn& pawn)
{
    UserFileSave file;
    return PlayerFileOf(pawn, file) && WriteUserFile(file);
}

void LoadPlayerFiles(CPlayerPawn& pawn)
{
    LoadPlayerFile(pawn);
    if (auto* pItems = dynamic_cast<CPlayerInterface*>(&pawn.Interface())) {
        pItems->LoadInventoryFile(pawn.GetName());
    }
}

std::vector<UserFileSave> PlayerFilesOf(CPlayerPawn& pawn)
{
    std::vector<UserFileSave> files(1);
    if (!PlayerFileOf(pawn, files.front())) {
        files.clear();
    }
    UserFileSave inventory;
    if (auto* pItems = dynamic_cast<CPlayerInterface*>(&pawn.Interface());
        pItems != nullptr && pItems->InventoryFileOf(pawn.GetName(), inventory)) {
        files.push_back(std::move(inventory));
    }
    return files;
}

void SavePlayerFiles(CPlayerPawn& pawn) { WriteUserFiles(PlayerFilesOf(pawn)); }

}  // namespace Actors
