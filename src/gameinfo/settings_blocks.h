#pragma once
// The five setting blocks and the key-binding table, as the program reads them and as the settings file stores
// them. Each block is a plain struct whose members follow the file's order; a table of fields describes each block
// once (kind, offset in the struct, the range a file may give it), and the file, the dirty rule and the range checks
// all work from that table. Defaults are the members' initial values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace App {

struct SettingsField {
    enum Kind : uint8_t { kByte, kFlag, kFloat };
    Kind kind = kByte;
    uint16_t offset = 0;
    float min = 0.0f;  // the range a loaded value must lie in (a flag is 0 or 1 whatever these say)
    float max = 0.0f;

    // The bytes the field takes in the settings file.
    constexpr size_t FileBytes() const { return kind == kFloat ? 4 : 1; }
};

// A field's value inside a block of the struct its table describes.
inline uint8_t* FieldByte(void* block, const SettingsField& field)
{
    return static_cast<uint8_t*>(block) + field.offset;
}
inline float FieldFloat(const void* block, const SettingsField& field)
{
    float value = 0.0f;
    std::memcpy(&value, static_cast<const uint8_t*>(block) + field.offset, sizeof(value));
    return value;
}
inline void SetFieldFloat(void* block, const SettingsField& field, float value)
{
    std::memcpy(static_cast<uint8_t*>(block) + field.offset, &value, sizeof(value));
}
// Floats compare as floats, and a comparison with a NaN counts as a difference.
inline bool FieldDiffers(const void* a, const void* b, const SettingsField& field)
{
    if (field.kind == SettingsField::kFloat) {
        return !(FieldFloat(a, field) == FieldFloat(b, field));
    }
    return static_cast<const uint8_t*>(a)[field.offset] != static_cast<const uint8_t*>(b)[field.offset];
}

struct GeneralSettings {
    uint8_t m_resizable = 1;       // the window keeps its size and is windowed
    uint8_t m_displayMode = 0;     // 0 windowed, 1 borderless full screen on the chosen monitor
    uint8_t m_monitor = 0;         // index in the platform's monitor list
    uint8_t m_resolutionList = 0;  // 0 16:9, 1 16:10, 2 4:3 and 5:4
    uint8_t m_resolution[3] = {0, 1, 3};  // the chosen index in each of the three lists
    uint8_t m_verticalSync = 1;
    float m_frameRateCap = 300.0f;  // frames per second, only without vertical sync
};

struct VideoSettings {
    float m_screen[3] = {1.0f, 1.0f, 1.0f};  // the three picture values of the screen chain's film grain
    uint8_t m_viewDistance = 8;               // in chunks
    uint8_t m_preset = 2;                     // quality preset 0-3, 4 custom
    uint8_t m_presetValue5 = 4;               // stored, saved and set by the presets; nothing else reads it
    uint8_t m_antiAliasing = 3;               // 0 off, 1-4 low to ultra
    uint8_t m_bloom = 3;                      // 0 off, 1-4
    uint8_t m_ambientOcclusion = 3;           // 0 off, 1-4
    uint8_t m_presetValue9 = 2;               // like m_presetValue5
    uint8_t m_edgeDetection = 1;
    uint8_t m_presetFlag11 = 1;               // like m_presetValue5
    uint8_t m_softParticles = 1;              // read from the committed copy
    uint8_t m_fog = 1;                        // read from the committed copy
};

struct AudioSettings {
    uint8_t m_mute = 0;
    float m_master = 0.5f;
    float m_category[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // ambience, effects, interface, a fourth category
};

struct GameplaySettings {
    float m_fieldOfView = 65.0f;  // degrees
    uint8_t m_crosshair = 1;
    uint8_t m_nameTags = 1;       // read from the committed copy
    uint8_t m_hideAddresses = 0;  // the join page shows "IP Hidden" in place of addresses
};

struct ControlSettings {
    uint8_t m_scheme = 0;  // the scheme the controls page shows and edits; both schemes are always live
    float m_lookX[2] = {3.0f, 3.0f};
    float m_lookY[2] = {3.0f, 3.0f};
    uint8_t m_invertY[2] = {0, 0};
};

// One binding cell: device kind (0 none, 1 key, 2 mouse, 3 pad) and code, 3 bytes in the file.
struct SettingsBinding {
    uint8_t m_device = 0;
    uint16_t m_code = 0;
    friend constexpr bool operator==(const SettingsBinding&, const SettingsBinding&) = default;
};

inline constexpr uint32_t kBindingSchemes = 2;
inline constexpr uint32_t kBindingSlots = 26;
inline constexpr uint32_t kBindingColumns = 2;
inline constexpr uint32_t kBindingCells = kBindingSchemes * kBindingSlots * kBindingColumns;
inline constexpr size_t kBindingCellBytes = 3;

struct BindingTable {
    // The default bindings of both schemes.
    BindingTable();

    SettingsBinding& At(uint32_t scheme, uint32_t slot, uint32_t column) { return m_cells[scheme][slot][column]; }
    const SettingsBinding& At(uint32_t scheme, uint32_t slot, uint32_t column) const
    {
        return m_cells[scheme][slot][column];
    }
    // The cell's number in the table, scheme first, then slot, then column: also its dirty mark.
    static constexpr uint32_t CellIndex(uint32_t scheme, uint32_t slot, uint32_t column)
    {
        return (scheme * kBindingSlots + slot) * kBindingColumns + column;
    }

    SettingsBinding m_cells[kBindingSchemes][kBindingSlots][kBindingColumns];
};

// Whether a loaded binding names a device the game knows and a code inside that device's list of names.
bool IsValidBinding(const SettingsBinding& binding);

namespace SettingsFields {

using Field = SettingsField;

inline constexpr std::array<Field, 9> kGeneral = {{
    {Field::kFlag, offsetof(GeneralSettings, m_resizable), 0, 1},
    {Field::kByte, offsetof(GeneralSettings, m_displayMode), 0, 1},
    {Field::kByte, offsetof(GeneralSettings, m_monitor), 0, 255},  // the panel checks it against the monitors
    {Field::kByte, offsetof(GeneralSettings, m_resolutionList), 0, 2},
    {Field::kByte, offsetof(GeneralSettings, m_resolution) + 0, 0, 5},
    {Field::kByte, offsetof(GeneralSettings, m_resolution) + 1, 0, 5},
    {Field::kByte, offsetof(GeneralSettings, m_resolution) + 2, 0, 6},
    {Field::kFlag, offsetof(GeneralSettings, m_verticalSync), 0, 1},
    {Field::kFloat, offsetof(GeneralSettings, m_frameRateCap), 30, 300},
}};

inline constexpr std::array<Field, 14> kVideo = {{
    {Field::kFloat, offsetof(VideoSettings, m_screen) + 0, 0.5f, 1.5f},
    {Field::kFloat, offsetof(VideoSettings, m_screen) + 4, 0.5f, 1.5f},
    {Field::kFloat, offsetof(VideoSettings, m_screen) + 8, 0.5f, 1.5f},
    {Field::kByte, offsetof(VideoSettings, m_viewDistance), 4, 36},
    {Field::kByte, offsetof(VideoSettings, m_preset), 0, 4},
    {Field::kByte, offsetof(VideoSettings, m_presetValue5), 0, 4},
    {Field::kByte, offsetof(VideoSettings, m_antiAliasing), 0, 4},
    {Field::kByte, offsetof(VideoSettings, m_bloom), 0, 4},
    {Field::kByte, offsetof(VideoSettings, m_ambientOcclusion), 0, 4},
    {Field::kByte, offsetof(VideoSettings, m_presetValue9), 0, 4},
    {Field::kFlag, offsetof(VideoSettings, m_edgeDetection), 0, 1},
    {Field::kFlag, offsetof(VideoSettings, m_presetFlag11), 0, 1},
    {Field::kFlag, offsetof(VideoSettings, m_softParticles), 0, 1},
    {Field::kFlag, offsetof(VideoSettings, m_fog), 0, 1},
}};

inline constexpr std::array<Field, 6> kAudio = {{
    {Field::kFlag, offsetof(AudioSettings, m_mute), 0, 1},
    {Field::kFloat, offsetof(AudioSettings, m_master), 0, 1},
    {Field::kFloat, offsetof(AudioSettings, m_category) + 0, 0, 1},
    {Field::kFloat, offsetof(AudioSettings, m_category) + 4, 0, 1},
    {Field::kFloat, offsetof(AudioSettings, m_category) + 8, 0, 1},
    {Field::kFloat, offsetof(AudioSettings, m_category) + 12, 0, 1},
}};

inline constexpr std::array<Field, 4> kGameplay = {{
    {Field::kFloat, offsetof(GameplaySettings, m_fieldOfView), 50, 125},
    {Field::kFlag, offsetof(GameplaySettings, m_crosshair), 0, 1},
    {Field::kFlag, offsetof(GameplaySettings, m_nameTags), 0, 1},
    {Field::kFlag, offsetof(GameplaySettings, m_hideAddresses), 0, 1},
}};

// The controls block's stored values, in file order; its entries 1-3 each cover two of them (one per scheme).
inline constexpr std::array<Field, 7> kControls = {{
    {Field::kByte, offsetof(ControlSettings, m_scheme), 0, 1},
    {Field::kFloat, offsetof(ControlSettings, m_lookX) + 0, 0.5f, 10},
    {Field::kFloat, offsetof(ControlSettings, m_lookX) + 4, 0.5f, 10},
    {Field::kFloat, offsetof(ControlSettings, m_lookY) + 0, 0.5f, 10},
    {Field::kFloat, offsetof(ControlSettings, m_lookY) + 4, 0.5f, 10},
    {Field::kFlag, offsetof(ControlSettings, m_invertY) + 0, 0, 1},
    {Field::kFlag, offsetof(ControlSettings, m_invertY) + 1, 0, 1},
}};

template <size_t N>
constexpr size_t FileBytes(const std::array<Field, N>& fields)
{
    size_t bytes = 0;
    for (const Field& field : fields) {
        bytes += field.FileBytes();
    }
    return bytes;
}

static_assert(FileBytes(kGeneral) == 12);
static_assert(FileBytes(kVideo) == 23);
static_assert(FileBytes(kAudio) == 21);
static_assert(FileBytes(kGameplay) == 7);
static_assert(FileBytes(kControls) == 19);

}  // namespace SettingsFields

}  // namespace App
