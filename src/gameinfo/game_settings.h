#pragma once
// Every user setting of the program, in five sections (general, video, audio, gameplay, controls) and the key-binding
// table, each in three copies: the built-in defaults, the committed values the program runs with, and the pending
// values the option pages edit. Setters write a pending value and mark the entry dirty while it differs from the
// committed one, so a page can tell it holds unapplied changes. The settings file ("settings" in the game-data
// folder, version 3, 396 bytes) is written from the pending copies: an edit left on a page when another section is
// applied, or when the game ends, is stored too.
//
// Which copy a reader takes: the audio volumes, the post-effect levels, the view distance, the field of view, the
// crosshair and hidden-address flags and the display settings are read pending; the fog, soft-particle and name-tag
// flags committed. Main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/object.h"
#include "gameinfo/settings_blocks.h"

namespace App {

// One section: its dirty marks (one per entry) with their count, then the three copies.
template <typename Block, size_t kEntries>
struct SettingsSection {
    uint32_t m_dirtyCount = 0;
    std::array<uint8_t, kEntries> m_dirty = {};
    Block m_defaults;
    Block m_committed;
    Block m_pending;

    void Commit()
    {
        m_committed = m_pending;
        Clean();
    }
    void Revert()
    {
        m_pending = m_committed;
        Clean();
    }
    void Restore()
    {
        m_committed = m_defaults;
        m_pending = m_defaults;
        Clean();
    }
    void Clean()
    {
        m_dirtyCount = 0;
        m_dirty.fill(0);
    }
    // The dirty rule after an entry's pending value was stored; true when its mark changed.
    bool Mark(size_t entry, bool differs)
    {
        const uint8_t mark = differs ? 1 : 0;
        if (m_dirty[entry] == mark) {
            return false;
        }
        m_dirty[entry] = mark;
        m_dirtyCount = differs ? m_dirtyCount + 1 : m_dirtyCount - 1;
        return true;
    }
};

// Quality presets 0-3: the values of video entries 5 to 12 each one writes.
inline constexpr uint8_t kQualityPresets[4][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 2, 2, 0, 0, 1, 1, 0},
    {4, 4, 3, 3, 2, 1, 1, 1},
    {4, 4, 4, 4, 4, 1, 1, 1},
};
inline constexpr uint8_t kPresetCustom = 4;

class CGameSettings : public IObject {
public:
    static constexpr uint16_t kFileVersion = 3;
    static constexpr size_t kFileBytes = 396;
    // The older binding tables: slots per scheme in versions 0, 1 and 2.
    static constexpr uint32_t kOldSlots[3] = {22, 23, 25};

    // Every copy at its defaults, nothing dirty. The file is "settings" in the game-data folder unless a test names
    // another.
    explicit CGameSettings(std::u16string path = std::u16string());
    // Writes the file once more from the pending copies, so edits left on a page are kept.
    ~CGameSettings() override;
    CGameSettings(const CGameSettings&) = delete;
    CGameSettings& operator=(const CGameSettings&) = delete;

    // Reads the file into the pending copies, then the committed copies take them. A missing file is written with
    // the defaults; an older one is migrated and rewritten. Damaged fields load as their defaults, and a copy of the
    // damaged file is kept as "settings.bad" before anything writes over it (one far too large to be a settings file
    // is set aside whole); a file of a later version is left as it is and the defaults are used. Never fails the
    // program: trouble is logged.
    void Load();
    // Writes the file from the pending copies; false (with a notice line) when it could not be written. A file of a
    // later version found by Load is first kept beside it, as "settings.v<version>".
    bool Save();

    // Setters: the pending value of one entry, then the dirty rule; true when the entry's mark changed. An entry
    // number outside the section does nothing.
    bool SetGeneral(uint32_t entry, uint8_t value);
    bool SetGeneralBool(uint32_t entry, int32_t value);
    bool SetFrameRateCap(float value);
    bool SetVideoFloat(uint32_t entry, float value);
    bool SetVideoValue(uint32_t entry, int32_t value);
    bool SetVideoFlag(uint32_t entry, int32_t value);
    bool SetVideoQuality(uint32_t entry, uint8_t value);
    bool SetAudio(uint32_t entry, float value);
    bool SetGameplay(uint32_t entry, uint8_t value);
    bool SetFieldOfView(float degrees);
    // Entry 0 switches the scheme shown (0 or 1), in the pending and the committed copy and without a mark; entries
    // 1-3 address the look-x and look-y sensitivity and the look-y inversion of that scheme. An entry's mark covers
    // both schemes' values: it is set while either differs from its committed value.
    bool SetControls(uint32_t entry, float value);
    // The binding of a slot and column in the scheme shown.
    bool SetBinding(uint32_t slot, uint32_t column, SettingsBinding binding);
    // Preset 0-3: video entries 5-12 take the preset's values, each through the dirty rule. Preset 4 (custom) and
    // anything else change nothing; false then.
    bool WriteQualityPreset(uint8_t preset);

    // A section's pending copy becomes its committed copy and the file is saved. Applying what changed is the
    // caller's (ApplyDisplaySettings after the general section, ApplyViewSettings after the video section).
    bool CommitGeneral();
    bool CommitVideo();
    bool CommitAudio();
    bool CommitGameplay();
    // Controls block and binding table committed and saved, then made live in the input action table.
    void CommitControls();
    // Pending copies back to the committed ones; nothing is saved.
    void RevertGeneral() { m_general.Revert(); }
    void RevertVideo() { m_video.Revert(); }
    void RevertAudio() { m_audio.Revert(); }
    void RevertGameplay() { m_gameplay.Revert(); }
    void RevertControls();
    // Defaults into both copies, marks cleared, saved.
    void RestoreGeneralDefaults();
    void RestoreVideoDefaults();
    void RestoreAudioDefaults();
    void RestoreGameplayDefaults();
    // The controls defaults and the default bindings become live at once.
    void RestoreControlDefaults();

    // The scheme the controls page shows (pending entry 0), always 0 or 1.
    uint32_t ActiveScheme() const { return m_controls.m_pending.m_scheme == 1 ? 1 : 0; }
    const std::u16string& Path() const { return m_path; }

    SettingsSection<GeneralSettings, 9> m_general;
    SettingsSection<VideoSettings, 14> m_video;
    SettingsSection<AudioSettings, 6> m_audio;
    SettingsSection<GameplaySettings, 4> m_gameplay;
    SettingsSection<ControlSettings, 4> m_controls;  // entry 0 is never marked
    SettingsSection<BindingTable, kBindingCells> m_bindings;
    // The view distance in chunks last applied: the pending setting capped by the range of the world being played;
    // 0 until a world applies it.
    uint32_t m_viewDistance = 0;

private:
    bool Write();
    // Reads the file's blocks into the pending copies; true when it is of an older version and must be rewritten.
    bool ParseFile(const std::vector<uint8_t>& bytes);

    std::u16string m_path;
    // The version of a later settings file that Load found and kept; 0 when there is none.
    uint16_t m_newerVersion = 0;
};

// The pending binding table and look settings copied into the input action table.
void ApplyControlSettings(const CGameSettings& settings);

}  // namespace App
