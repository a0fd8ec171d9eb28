// The settings file: u16 version 3, the general, video, audio, gameplay and controls blocks (82 bytes) and the
// 312-byte binding table, 396 bytes in all, little-endian and packed. Versions 0-2 carry shorter binding tables
// (22, 23 and 25 slots per scheme); their slots are moved to the current numbers and the file is written again.

#include <string>

#include "core/debug_log.h"
#include "core/utf.h"
#include "gameinfo/game_settings.h"
#include "gameinfo/save_file_io.h"

namespace App {

namespace {

using namespace SettingsFields;

// A settings file is 396 bytes; a file far larger is not one and is not read.
constexpr size_t kMaxFileBytes = 64 * 1024;
constexpr size_t kHeaderAndBlocks = 2 + 82;

// Where the slots past 20 of an older table go in the current one (versions 0, 1, 2; old slot 21 first).
constexpr uint8_t kMovedSlots[3][4] = {{24}, {24, 25}, {22, 23, 24, 25}};

template <size_t N>
void WriteBlock(CByteWriter& writer, const void* block, const std::array<SettingsField, N>& fields)
{
    for (const SettingsField& field : fields) {
        if (field.kind == SettingsField::kFloat) {
            writer.F32(FieldFloat(block, field));
        } else {
            writer.U8(static_cast<const uint8_t*>(block)[field.offset]);
        }
    }
}

bool InRange(const SettingsField& field, float value)
{
    if (field.kind == SettingsField::kFlag) {
        return value == 0.0f || value == 1.0f;
    }
    return value >= field.min && value <= field.max;  // false for a NaN
}

// Reads a block's fields in order into a block that holds the defaults. A field outside its range keeps its default;
// once the file ends, every later field does. Answers how many fields were out of range.
template <size_t N>
uint32_t ReadBlock(CByteReader& reader, void* block, const std::array<SettingsField, N>& fields)
{
    uint32_t rejected = 0;
    for (const SettingsField& field : fields) {
        if (reader.Remaining() < field.FileBytes()) {
            reader.Take(reader.Remaining());
            break;
        }
        if (field.kind == SettingsField::kFloat) {
            float value = 0.0f;
            reader.F32(value);
            if (InRange(field, value)) {
                SetFieldFloat(block, field, value);
            } else {
                ++rejected;
            }
        } else {
            uint8_t value = 0;
            reader.U8(value);
            if (InRange(field, value)) {
                *FieldByte(block, field) = value;
            } else {
                ++rejected;
            }
        }
    }
    return rejected;
}

// One binding cell; false when the file has ended.
bool ReadCell(CByteReader& reader, SettingsBinding& cell)
{
    if (reader.Remaining() < kBindingCellBytes) {
        reader.Take(reader.Remaining());
        return false;
    }
    reader.U8(cell.m_device);
    reader.U16(cell.m_code);
    return true;
}

}  // namespace

CGameSettings::~CGameSettings()
{
    if (m_newerVersion != 0) {
        // Nobody chose to save: the later version's file stays as it is.
        DebugLog(kLogInfo, kLogChannelGeneral, "Settings not written at exit: %s belongs to a later version",
                 Util::WideToUtf8(m_path).c_str());
        return;
    }
    Write();
}

void CGameSettings::Load()
{
    m_general.m_pending = m_general.m_defaults;
    m_video.m_pending = m_video.m_defaults;
    m_audio.m_pending = m_audio.m_defaults;
    m_gameplay.m_pending = m_gameplay.m_defaults;
    m_controls.m_pending = m_controls.m_defaults;
    m_bindings.m_pending = m_bindings.m_defaults;

    const std::string narrowPath = Util::WideToUtf8(m_path);
    std::vector<uint8_t> bytes;
    bool rewrite = false;
    switch (ReadSaveFile(m_path, kMaxFileBytes, bytes, Util::OpenFailure::kRefuse)) {
    case FileReadResult::kAbsent:
        rewrite = true;
        break;
    case FileReadResult::kUnreadable:
        DebugLog(kLogError, kLogChannelGeneral, "Settings file %s cannot be read; the defaults are used",
                 narrowPath.c_str());
        break;
    case FileReadResult::kTooLarge:
        DebugLog(kLogError, kLogChannelGeneral, "Settings file %s is far too large; the defaults are used",
                 narrowPath.c_str());
        break;
    case FileReadResult::kOk:
        rewrite = ParseFile(bytes);
        break;
    }

    m_general.Commit();
    m_video.Commit();
    m_audio.Commit();
    m_gameplay.Commit();
    m_controls.Commit();
    m_bindings.Commit();
    // The file holds the committed copies, so a missing or older file is written only once they hold what was read.
    if (rewrite) {
        Save();
    }
}

bool CGameSettings::ParseFile(const std::vector<uint8_t>& bytes)
{
    const std::string narrowPath = Util::WideToUtf8(m_path);
    CByteReader reader(bytes);
    uint16_t version = 0;
    if (!reader.U16(version)) {
        DebugLog(kLogError, kLogChannelGeneral, "Settings file %s is empty; the defaults are used",
                 narrowPath.c_str());
        return false;
    }
    if (version > kFileVersion) {
        m_newerVersion = version;
        DebugLog(kLogWarning, kLogChannelGeneral,
                 "Settings file %s is of a later version (%u); the defaults are used and the file is kept",
                 narrowPath.c_str(), version);
        return false;
    }

    uint32_t rejected = ReadBlock(reader, &m_general.m_pending, kGeneral);
    rejected += ReadBlock(reader, &m_video.m_pending, kVideo);
    rejected += ReadBlock(reader, &m_audio.m_pending, kAudio);
    rejected += ReadBlock(reader, &m_gameplay.m_pending, kGameplay);
    rejected += ReadBlock(reader, &m_controls.m_pending, kControls);

    // A cell of the file lands in the slot the current table gives it; an unknown device or a code past its
    // device's names keeps that slot's default.
    const uint32_t slots = version == kFileVersion ? kBindingSlots : kOldSlots[version];
    for (uint32_t scheme = 0; scheme < kBindingSchemes; ++scheme) {
        for (uint32_t slot = 0; slot < slots; ++slot) {
            const uint32_t target = (version == kFileVersion || slot <= 20) ? slot : kMovedSlots[version][slot - 21];
            for (uint32_t column = 0; column < kBindingColumns; ++column) {
                SettingsBinding cell;
                if (!ReadCell(reader, cell)) {
                    break;
                }
                if (IsValidBinding(cell)) {
                    m_bindings.m_pending.At(scheme, target, column) = cell;
                } else {
                    ++rejected;
                }
            }
        }
    }

    const size_t expected = kHeaderAndBlocks + slots * kBindingSchemes * kBindingColumns * kBindingCellBytes;
    if (bytes.size() != expected) {
        DebugLog(kLogWarning, kLogChannelGeneral,
                 "Settings file %s holds %zu bytes where version %u has %zu; %s", narrowPath.c_str(), bytes.size(),
                 version, expected,
                 bytes.size() < expected ? "the missing settings keep their defaults" : "the rest is ignored");
    }
    if (rejected != 0) {
        DebugLog(kLogWarning, kLogChannelGeneral, "Settings file %s: %u values out of range keep their defaults",
                 narrowPath.c_str(), rejected);
    }
    return version < kFileVersion;
}

bool CGameSettings::Save()
{
    if (m_newerVersion != 0 && Util::IsSaveFilePresent(m_path)) {
        // The player saves over a later version's file: it is kept beside the new one.
        if (SetAsideFile(m_path, ".v" + std::to_string(m_newerVersion)).empty()) {
            DebugLog(kLogError, kLogChannelGeneral,
                     "Settings not saved: the later version's file %s could not be kept",
                     Util::WideToUtf8(m_path).c_str());
            return false;
        }
    }
    m_newerVersion = 0;
    return Write();
}

bool CGameSettings::Write()
{
    CByteWriter writer;
    writer.m_bytes.reserve(kFileBytes);
    writer.U16(kFileVersion);
    // Only what a page applied is stored: edits still pending on another page stay out of the file.
    WriteBlock(writer, &m_general.m_committed, kGeneral);
    WriteBlock(writer, &m_video.m_committed, kVideo);
    WriteBlock(writer, &m_audio.m_committed, kAudio);
    WriteBlock(writer, &m_gameplay.m_committed, kGameplay);
    WriteBlock(writer, &m_controls.m_committed, kControls);
    for (uint32_t scheme = 0; scheme < kBindingSchemes; ++scheme) {
        for (uint32_t slot = 0; slot < kBindingSlots; ++slot) {
            for (uint32_t column = 0; column < kBindingColumns; ++column) {
                const SettingsBinding& cell = m_bindings.m_committed.At(scheme, slot, column);
                writer.U8(cell.m_device);
                writer.U16(cell.m_code);
            }
        }
    }
    return WriteSaveFile(m_path, writer.m_bytes, Util::OpenFailure::kRefuse);
}

}  // namespace App
