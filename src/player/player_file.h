#pragma once
// The host's "/player" file of each player of a world: where the player stands and looks, the vitals, and the
// terminal block the player respawns at. A pawn's registration on the host loads it (a new player gets one) and its
// deregistration saves it; clients never touch it and get the same data in the connect record.
//
// Version 3, 110 bytes, little-endian: u16 version, f32 x, y, z, f32 pitch, yaw, the 26-byte vitals record, 48
// reserved zero bytes, u8 has-respawn, f32 x, y, z of the respawn terminal, u8 its orientation (0x20 when none).
// Version 2 lacks the orientation, version 1 also the reserved block, version 0 also the creature influence of the
// vitals (a 22-byte record); they are read, and the next save writes version 3.
//
// Threads: the registry's player-file hooks call these without the pawn's lock: the load as a pawn registers, the
// save's bytes as it leaves; those bytes may be written on another thread (the registry's file saver).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/math_types.h"
#include "player/pawn_parts.h"
#include "player/user_files.h"

namespace Actors {

class CPlayerPawn;

inline constexpr uint16_t kPlayerFileVersion = 3;
inline constexpr size_t kPlayerFileSize = 110;

// What the file holds of a player.
struct PlayerRecord {
    Math::Vector3 m_position{0.0f, 258.0f, 0.0f};
    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    std::array<uint8_t, kVitalsRecordSize> m_vitals = CPawnVitals::DefaultRecord();
    bool m_hasRespawn = false;
    Math::Vector3 m_respawn;
    std::optional<uint8_t> m_orientation;  // known only from version 3 on
};

// The record after the version field of a file of that version; false when the bytes are too few or hold a
// position, rotation, vitals value or respawn point that is not a finite number, or vitals out of their ranges (what
// was wrong then goes to pProblem, as a notice line says it).
bool ReadPlayerRecord(std::span<const uint8_t> bytes, uint16_t version, PlayerRecord& out,
                      std::string* pProblem = nullptr);
// How many bytes the record of that version holds after the version field (a later version's as version 3's).
size_t PlayerRecordSize(uint16_t version);
// The whole version-3 file.
std::vector<uint8_t> WritePlayerRecord(const PlayerRecord& record);

// The pawn takes the file's state, or starts as a new player at (0, 258, 0) with a new file. A damaged file is
// set aside (".bad") and the player starts anew; a file that cannot be read, or something that is not a file, is
// left alone and the pawn keeps its state. False when nothing was loaded.
bool LoadPlayerFile(CPlayerPawn& pawn);
// The player file as a save would write the pawn's current state; false when no world is played or the name names
// no folder.
bool PlayerFileOf(CPlayerPawn& pawn, UserFileSave& file);
// Writes the pawn's current state; false when it could not (no world, a name that names no folder, something
// else than a file at the path, a failed write).
bool SavePlayerFile(CPlayerPawn& pawn);

// Both files of the player, for the registry's hooks: the player file and the inventory file.
void LoadPlayerFiles(CPlayerPawn& pawn);
// The two files as the pawn's state stands now, to be written later (or on another thread) with WriteUserFiles.
std::vector<UserFileSave> PlayerFilesOf(CPlayerPawn& pawn);
void SavePlayerFiles(CPlayerPawn& pawn);

}  // namespace Actors
