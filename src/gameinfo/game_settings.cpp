/*
 * Turns edits from the option pages into pending values, and pending values into saved and live
 * ones. Each setter offers its number as a float, a byte and a flag; the field's kind picks which
 * is stored, and the entry's dirty mark is then recomputed against the committed copy. Commits and
 * restores change the section's copies first and save afterwards. The controls section and the
 * binding table move together and are also pushed to the input table.
 */
#include "gameinfo/game_settings.h"

#include "platform/input_controls.h"
#include "util/save_paths.h"

namespace App {

namespace {

using namespace SettingsFields;

// What one setter stores in each kind of entry of its section.
struct StoredValue {
    // A setter fills all three forms without knowing the field's kind; Store uses just one of
    // them.
    float asFloat;
    uint8_t asByte;
    uint8_t asFlag;
};

// A float taken as a whole number and then as a byte (low 8 bits); values no integer can hold give 0.
uint8_t TruncateToByte(float value)
{
    // Written as a negated range test so that NaN fails it too. Converting a float outside the
    // int32_t range would be undefined behaviour.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) {
        return 0;
    }
    // For example, 300.7 becomes 300 and then 44, and -1 becomes 255.
    return static_cast<uint8_t>(static_cast<int32_t>(value));
}

// Entry numbers the dirty mark and field the table row; they are separate because a controls entry
// covers two fields. The caller keeps both in range.
template <typename Section, size_t N>
bool Store(Section& section, const std::array<SettingsField, N>& fields, uint32_t entry, size_t field,
           const StoredValue& value)
{
    const SettingsField& stored = fields[field];
    switch (stored.kind) {
    case SettingsField::kFloat: SetFieldFloat(&section.m_pending, stored, value.asFloat); break;
    case SettingsField::kByte: *FieldByte(&section.m_pending, stored) = value.asByte; break;
    case SettingsField::kFlag: *FieldByte(&section.m_pending, stored) = value.asFlag; break;
    }
    // Compared after the store, so setting a value back to the committed one clears the mark. The
    // result tells whether the mark changed, not whether the value did.
    return section.Mark(entry, FieldDiffers(&section.m_pending, &section.m_committed, stored));
}

// Sections whose entries are their fields one for one.
template <typename Section, size_t N>
bool StoreEntry(Section& section, const std::array<SettingsField, N>& fields, uint32_t entry,
                const StoredValue& value)
{
    // The range test comes first, so an entry past the table stores nothing and gives false.
    return entry < N && Store(section, fields, entry, entry, value);
}

}  // namespace

CGameSettings::CGameSettings(std::u16string path) : m_path(path.empty() ? Util::SettingsPath() : std::move(path)) {}

bool CGameSettings::SetGeneral(uint32_t entry, uint8_t value)
{
    // The flag form is the raw value here, not reduced to 0 or 1 as in SetGeneralBool.
    return StoreEntry(m_general, kGeneral, entry, {static_cast<float>(value), value, value});
}

bool CGameSettings::SetGeneralBool(uint32_t entry, int32_t value)
{
    // The flag is taken from the full integer: 256 gives byte 0 but flag 1.
    return StoreEntry(m_general, kGeneral, entry,
                      {static_cast<float>(value), static_cast<uint8_t>(value), static_cast<uint8_t>(value != 0)});
}

bool CGameSettings::SetFrameRateCap(float value)
{
    // Only the float form carries the value, so entry 8 has to remain a float field.
    return StoreEntry(m_general, kGeneral, 8, {value, 0, 0});
}

bool CGameSettings::SetVideoFloat(uint32_t entry, float value)
{
    // The flag is tested before truncation: 0.4 gives byte 0 but flag 1.
    return StoreEntry(m_video, kVideo, entry, {value, TruncateToByte(value), static_cast<uint8_t>(value != 0.0f)});
}

bool CGameSettings::SetVideoValue(uint32_t entry, int32_t value)
{
    return StoreEntry(m_video, kVideo, entry,
                      {static_cast<float>(value), static_cast<uint8_t>(value), static_cast<uint8_t>(value != 0)});
}

bool CGameSettings::SetVideoFlag(uint32_t entry, int32_t value)
{
    return SetVideoValue(entry, value);
}

bool CGameSettings::SetVideoQuality(uint32_t entry, uint8_t value)
{
    return StoreEntry(m_video, kVideo, entry, {static_cast<float>(value), value, value});
}

bool CGameSettings::SetAudio(uint32_t entry, float value)
{
    return StoreEntry(m_audio, kAudio, entry, {value, TruncateToByte(value), static_cast<uint8_t>(value != 0.0f)});
}

bool CGameSettings::SetGameplay(uint32_t entry, uint8_t value)
{
    return StoreEntry(m_gameplay, kGameplay, entry, {static_cast<float>(value), value, value});
}

bool CGameSettings::SetFieldOfView(float degrees)
{
    return StoreEntry(m_gameplay, kGameplay, 0, {degrees, 0, 0});
}

bool CGameSettings::SetControls(uint32_t entry, float value)
{
    if (entry == 0) {
        // Only the two schemes exist: the scheme indexes the per-scheme values.
        if (!(value >= 0.0f && value < 2.0f)) {
            return false;
        }
        const auto scheme = static_cast<uint8_t>(value);
        // Written to both copies, so neither a commit nor a revert changes the scheme shown.
        m_controls.m_pending.m_scheme = scheme;
        m_controls.m_committed.m_scheme = scheme;
        return false;
    }
    if (entry > 3) {
        return false;
    }
    // Entries 1-3 each hold one value per scheme, stored side by side after the scheme byte. Their one mark stays
    // set while either scheme's value differs, so an edit in one scheme is not forgotten after an undo in the other.
    const size_t first = 1 + 2 * (entry - 1);
    // Remembered because the mark can flip twice below. If scheme 1 still differs while scheme 0
    // is set back, Store clears the mark and the second Mark sets it again; the net result is
    // false.
    const uint8_t markBefore = m_controls.m_dirty[entry];
    // Entry 2 has first = 3, so scheme 0 uses field 3 and scheme 1 field 4.
    Store(m_controls, kControls, entry, first + ActiveScheme(), {value, 0, static_cast<uint8_t>(value != 0.0f)});
    const auto differs = [this](size_t field) {
        return FieldDiffers(&m_controls.m_pending, &m_controls.m_committed, kControls[field]);
    };
    m_controls.Mark(entry, differs(first) || differs(first + 1));
    return m_controls.m_dirty[entry] != markBefore;
}

bool CGameSettings::SetBinding(uint32_t slot, uint32_t column, SettingsBinding binding)
{
    if (slot >= kBindingSlots || column >= kBindingColumns) {
        return false;
    }
    const uint32_t scheme = ActiveScheme();
    m_bindings.m_pending.At(scheme, slot, column) = binding;
    // Each scheme, slot and column has its own mark, so the schemes need no combining here.
    return m_bindings.Mark(BindingTable::CellIndex(scheme, slot, column),
                           m_bindings.m_committed.At(scheme, slot, column) != binding);
}

bool CGameSettings::WriteQualityPreset(uint8_t preset)
{
    // The custom number equals the count of table rows, so this test also keeps the lookup below
    // in range.
    if (preset >= kPresetCustom) {
        return false;
    }
    for (uint32_t i = 0; i < 8; ++i) {
        // Preset 1 at i = 1 writes 2 to entry 6.
        SetVideoQuality(5 + i, kQualityPresets[preset][i]);
    }
    return true;
}

bool CGameSettings::CommitGeneral()
{
    // The commit stands even if saving fails; the result reports only the save.
    m_general.Commit();
    return Save();
}

bool CGameSettings::CommitVideo()
{
    m_video.Commit();
    return Save();
}

bool CGameSettings::CommitAudio()
{
    m_audio.Commit();
    return Save();
}

bool CGameSettings::CommitGameplay()
{
    m_gameplay.Commit();
    return Save();
}

void CGameSettings::CommitControls()
{
    // Both commits precede the apply step, which reads the pending copies; it runs whether or not
    // the save succeeded.
    m_controls.Commit();
    m_bindings.Commit();
    Save();
    ApplyControlSettings(*this);
}

void CGameSettings::RevertControls()
{
    // The input table needs no undo, since the control setters touch only the settings copies.
    m_controls.Revert();
    m_bindings.Revert();
}

void CGameSettings::RestoreGeneralDefaults()
{
    // Has to come before Save, which writes the pending copy; unapplied edits in this section are
    // dropped.
    m_general.Restore();
    Save();
}

void CGameSettings::RestoreVideoDefaults()
{
    m_video.Restore();
    Save();
}

void CGameSettings::RestoreAudioDefaults()
{
    m_audio.Restore();
    Save();
}

void CGameSettings::RestoreGameplayDefaults()
{
    m_gameplay.Restore();
    Save();
}

void CGameSettings::RestoreControlDefaults()
{
    // Covers both schemes' values and also returns the shown scheme to its default.
    m_controls.Restore();
    m_bindings.Restore();
    Save();
    ApplyControlSettings(*this);
}

void ApplyControlSettings(const CGameSettings& settings)
{
    ControlBindingTable table;
    // Reads the pending copies, so calling this with unapplied edits would make them live.
    const BindingTable& bindings = settings.m_bindings.m_pending;
    const ControlSettings& controls = settings.m_controls.m_pending;
    for (uint32_t scheme = 0; scheme < kBindingSchemes; ++scheme) {
        for (uint32_t slot = 0; slot < kBindingSlots; ++slot) {
            for (uint32_t column = 0; column < kBindingColumns; ++column) {
                const SettingsBinding& cell = bindings.At(scheme, slot, column);
                table.bindings[scheme][slot][column] = {cell.m_device, cell.m_code};
            }
        }
        table.lookSensitivityX[scheme] = controls.m_lookX[scheme];
        table.lookSensitivityY[scheme] = controls.m_lookY[scheme];
        table.invertLook[scheme] = controls.m_invertY[scheme];
    }
    // Calls the overload that takes the finished table, not this function again.
    ApplyControlSettings(table);
}

}  // namespace App
