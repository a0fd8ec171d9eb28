#include "player/player_file.h"

#include <cmath>

#include "core/debug_log.h"
#include "core/utf.h"
#include "gameinfo/save_file_io.h"
#include "network/wire_bytes.h"
#include "player/player_interface.h"
#include "player/player_pawn.h"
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
    for (size_t at : {2u, 6u, 10u, 14u}) {
        if (!std::isfinite(Network::GetF32(vitals.data() + at))) {
            return false;
        }
    }
    return true;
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

bool ReadPlayerRecord(std::span<const uint8_t> bytes, uint16_t version, PlayerRecord& out)
{
    App::CByteReader in(bytes);
    PlayerRecord record;
    if (!V3(in, record.m_position) || !in.F32(record.m_pitch) || !in.F32(record.m_yaw)) {
        return false;
    }
    if (version == 0) {
        std::array<uint8_t, kOldVitalsSize> old = {};
        if (!in.Bytes(old.data(), old.size())) {
            return false;
        }
        record.m_vitals = Widen(old);
    } else if (!in.Bytes(record.m_vitals.data(), record.m_vitals.size()) ||
               (version > 1 && in.Take(kReservedBytes).empty())) {
        return false;
    }
    uint8_t hasRespawn = 0;
    if (!in.U8(hasRespawn) || !V3(in, record.m_respawn)) {
        return false;
    }
    if (version >= 3) {
        uint8_t orientation = 0;
        if (!in.U8(orientation)) {
            return false;
        }
        record.m_orientation = orientation;
    }
    record.m_hasRespawn = hasRespawn != 0;
    if (!Finite(record.m_position) || !std::isfinite(record.m_pitch) || !std::isfinite(record.m_yaw) ||
        !VitalsFinite(record.m_vitals) || !Finite(record.m_respawn)) {
        return false;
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
    switch (ReadUserFile(path, kMaxPlayerFile, bytes)) {
    case UserFileRead::kAbsent:
        return StartNewPlayer(pawn, userFolder, path);
    case UserFileRead::kRefused:
        return false;
    case UserFileRead::kRead:
        break;
    }
    PlayerRecord record;
    if (bytes.size() < 2 || !ReadPlayerRecord(std::span<const uint8_t>(bytes).subspan(2), Network::GetU16(bytes.data()),
                                              record)) {
        // The damaged bytes are kept beside; the player starts anew.
        if (App::SetAsideBadFile(path, "is cut short or holds a value that is not a number",
                                 "the player starts anew at the spawn")
                .empty()) {
            return false;
        }
        return StartNewPlayer(pawn, userFolder, path);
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

bool SavePlayerFile(CPlayerPawn& pawn)
{
    const std::u16string userFolder = UserFolderOf(pawn.GetName());
    if (userFolder.empty()) {
        return false;
    }
    const std::u16string path = PlayerFileOf(userFolder);
    // The pawn's own state always: a file that went away meanwhile is written anew, the pawn stays where it is.
    if (SaveFileAt(path) == SaveFileState::kOther || !EnsureUserFolder(userFolder)) {
        return false;
    }
    return App::WriteSaveFile(path, WritePlayerRecord(RecordOf(pawn)), Util::OpenFailure::kRefuse);
}

void LoadPlayerFiles(CPlayerPawn& pawn)
{
    LoadPlayerFile(pawn);
    if (auto* pItems = dynamic_cast<CPlayerInterface*>(&pawn.Interface())) {
        pItems->LoadInventoryFile(pawn.GetName());
    }
}

void SavePlayerFiles(CPlayerPawn& pawn)
{
    SavePlayerFile(pawn);
    if (auto* pItems = dynamic_cast<CPlayerInterface*>(&pawn.Interface())) {
        pItems->SaveInventoryFile(pawn.GetName());
    }
}

}  // namespace Actors
