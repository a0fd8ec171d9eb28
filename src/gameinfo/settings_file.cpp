// The settings file: u16 version 3, the general, video, audio, gameplay and controls blocks (82 bytes) and the
// 312-byte binding table, 396 bytes in all, little-endian and packed. Versions 0-2 carry shorter binding tables
// (22, 23 and 25 slots per scheme); their slots are moved to the current numbers and the file is written again.

#include <string>

#include "gameinfo/game_settings.h"
#include "gameinfo/save_file_io.h"
#include "util/file_notice.h"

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
        // Nobody chose to save: the later version's file stays as it is (Load said so already).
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

    std::vector<uint8_t> bytes;
    bool rewrite = false;
    switch (ReadSaveFile(m_path, kMaxFileBytes, bytes, Util::OpenFailure::kRefuse)) {
    case FileReadResult::kAbsent:
        rewrite = true;
        break;
    case FileReadResult::kUnreadable:
        Util::FileNotice(m_path, "cannot be read", "the default settings are used and the file is left as it is");
        break;
    case FileReadResult::kTooLarge:
        // Set aside, it is written anew with the defaults as a missing file is; otherwise no save writes over it.
        rewrite = !SetAsideBadFile(m_path, "is far too large to be a settings file", "the default settings are used")
                       .empty();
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
    if (rewrite) {
        Save();
    }
}

bool CGameSettings::ParseFile(const std::vector<uint8_t>& bytes)
{
    CByteReader reader(bytes);
    uint16_t version = 0;
    if (!reader.U16(version)) {
        Util::FileNotice(m_path, "is empty", "the default settings are used");
        return false;
    }
    if (version > kFileVersion) {
        m_newerVersion = version;
        Util::FileNotice(m_path, "belongs to a later version (" + std::to_string(version) + ") of the game",
                         "the default settings are used; the file is kept as it is until settings are applied, "
                         "and then beside the new one as settings.v" + std::to_string(version));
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

    // A damaged file is kept beside before any save writes the settings over it (at the latest when the game ends).
    const size_t expected = kHeaderAndBlocks + slots * kBindingSchemes * kBindingColumns * kBindingCellBytes;
    std::string problem;
    std::string outcome;
    const auto add = [](std::string& text, const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (bytes.size() != expected) {
        add(problem, "holds " + std::to_string(bytes.size()) + " bytes where version " + std::to_string(version) +
                         " has " + std::to_string(expected));
        add(outcome, bytes.size() < expected ? "the missing settings keep their defaults"
                                             : "the bytes past the settings are ignored");
    }
    if (rejected != 0) {
        add(problem, std::to_string(rejected) + (rejected == 1 ? " value" : " values") + " out of range");
        add(outcome, "the values out of range keep their defaults");
    }
    if (!problem.empty()) {
        KeepBadCopy(m_path, problem, outcome);
    }
    return version < kFileVersion;
}

bool CGameSettings::Save()
{
    return KeepLaterVersionBeside(m_path, m_newerVersion, "the settings were not saved") && Write();
}

bool CGameSettings::Write()
{
    CByteWriter writer;
    writer.m_bytes.reserve(kFileBytes);
    writer.U16(kFileVersion);
    // The pending copies: what the pages hold is stored, applied or not, so an edit left on a page when the game
    // ends is there at the next start.
    WriteBlock(writer, &m_general.m_pending, kGeneral);
    WriteBlock(writer, &m_video.m_pending, kVideo);
    WriteBlock(writer, &m_audio.m_pending, kAudio);
    WriteBlock(writer, &m_gameplay.m_pending, kGameplay);
    WriteBlock(writer, &m_controls.m_pending, kControls);
    for (uint32_t scheme = 0; scheme < kBindingSchemes; ++scheme) {
        for (uint32_t slot = 0; slot < kBindingSlots; ++slot) {
            for (uint32_t column = 0; column < kBindingColumns; ++column) {
                const SettingsBinding& cell = m_bindings.m_pending.At(scheme, slot, column);
                writer.U8(cell.m_device);
                writer.U16(cell.m_code);
            }
        }
    }
    return WriteSaveFile(m_path, writer.m_bytes, Util::OpenFailure::kRefuse);
}

}  // namespace App
