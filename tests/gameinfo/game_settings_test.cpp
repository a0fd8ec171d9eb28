/*
 * Exercises the settings object, where a section keeps a pending copy that the setters edit, a
 * committed copy, and dirty marks with a count of them. Commit copies pending to committed, revert
 * goes the other way, and restoring defaults overwrites both; the marks end up clear. For
 * controls, commit and restore also push the bindings and look scale into the global action table,
 * while a setter alone does not. Setters address entries by number, so the numbers in these tests
 * depend on the entry order of each section.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "gameinfo/game_settings.h"
#include "platform/input_controls.h"
#include "support/temp_folder.h"

namespace {

using App::CGameSettings;
using App::SettingsBinding;

// Device numbers as stored in a binding; for kKey the code is the key's character, as in 'W'.
enum : uint8_t { kKey = 1, kPad = 3 };

class GameSettingsTest : public ::testing::Test {
protected:
    TestSupport::CTempFolder m_folder;
    CGameSettings m_settings{m_folder.Wide("settings")};
};

TEST_F(GameSettingsTest, AnEntryIsDirtyExactlyWhileItsPendingValueDiffersFromTheCommittedOne)
{
    // A setter returns whether the dirty mark flipped, not whether the value changed. With 0.5
    // committed, 0.7 marks the entry (true), 0.6 leaves it marked (false), and 0.5 unmarks it
    // (true).
    auto& audio = m_settings.m_audio;
    EXPECT_TRUE(m_settings.SetAudio(1, 0.7f));
    EXPECT_EQ(audio.m_dirty[1], 1);
    EXPECT_EQ(audio.m_dirtyCount, 1u);
    EXPECT_FALSE(m_settings.SetAudio(1, 0.6f));
    EXPECT_EQ(audio.m_dirtyCount, 1u);
    EXPECT_TRUE(m_settings.SetAudio(0, 1.0f));
    EXPECT_EQ(audio.m_dirtyCount, 2u);
    EXPECT_TRUE(m_settings.SetAudio(1, 0.5f));
    EXPECT_EQ(audio.m_dirty[1], 0);
    EXPECT_EQ(audio.m_dirtyCount, 1u);

    // A value that is not a number never equals the committed one.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first write marks the entry; the second compares unequal again, so the mark stays and
    // the result is false.
    EXPECT_TRUE(m_settings.SetVideoFloat(0, nan));
    EXPECT_FALSE(m_settings.SetVideoFloat(0, nan));
    EXPECT_EQ(m_settings.m_video.m_dirtyCount, 1u);

    // Bindings compare device and code.
    EXPECT_TRUE(m_settings.SetBinding(4, 0, {kKey, 'Z'}));
    // CellIndex takes the scheme first, then the action. Action 4 holds 'W' by default, so setting
    // 'W' again clears the mark.
    EXPECT_EQ(m_settings.m_bindings.m_dirty[App::BindingTable::CellIndex(0, 4, 0)], 1);
    EXPECT_TRUE(m_settings.SetBinding(4, 0, {kKey, 'W'}));
    EXPECT_EQ(m_settings.m_bindings.m_dirtyCount, 0u);
}

TEST_F(GameSettingsTest, EachSetterStoresItsValueAsTheEntryKindAsks)
{
    struct Case {
        const char* what;
        std::function<bool(CGameSettings&)> set;
        std::function<void(const CGameSettings&)> check;
    };
    // The conversions to know: 0x105 keeps its low byte 5, 12.9 is cut to 12, a volume of 0.3
    // turns the mute flag to 1 because it is not zero, and a quality of 2 stays 2 even in a flag.
    const std::vector<Case> cases = {
        {"bool setter on a flag", [](CGameSettings& s) { return s.SetGeneralBool(0, 0); },
         [](const CGameSettings& s) { EXPECT_EQ(s.m_general.m_pending.m_resizable, 0); }},
        {"bool setter on a byte takes the low byte", [](CGameSettings& s) { return s.SetGeneralBool(4, 0x105); },
         [](const CGameSettings& s) { EXPECT_EQ(s.m_general.m_pending.m_resolution[0], 5); }},
        {"byte setter on the cap", [](CGameSettings& s) { return s.SetGeneral(8, 60); },
         [](const CGameSettings& s) { EXPECT_EQ(s.m_general.m_pending.m_frameRateCap, 60.0f); }},
        {"frame-rate slider", [](CGameSettings& s) { return s.SetFrameRateCap(144.0f); },
         [](const CGameSettings& s) { EXPECT_EQ(s.m_general.m_pending.m_frameRateCap, 144.0f); }},
        {"float truncated into a byte", [](CGameSettings& s) { return s.SetVideoFloat(3, 12.9f); },
         [](const CGameSettings& s) { EXPECT_EQ(s.m_video.m_pending.m_viewDistance, 12); }},
        {"float into a flag", [](CGameSettings& s) { return s.SetVideoFloat(12, 0.0f); },
         [](const CGameSettings& s) { EXPECT_EQ(s.m_video.m_pending.m_softParticles, 0); }},
        {"integer into a picture value", [](CGameSettings& s) { return s.SetVideoValue(1, 2); },
         [](const CGameSettings& s) { EXPECT_EQ(s.m_video.m_pending.m_screen[1], 2.0f); }},
        {"quality byte into a flag as it is", [](CGameSettings& s) { return s.SetVideoQuality(10, 2); },
         [](const CGameSettings& s) { EXPECT_EQ(s.m_video.m_pending.m_edgeDetection, 2); }},
        {"volume into the mute flag", [](CGameSettings& s) { return s.SetAudio(0, 0.3f); },
         [](const CGameSettings& s) { EXPECT_EQ(s.m_audio.m_pending.m_mute, 1); }},
        {"whole degrees", [](CGameSettings& s) { return s.SetGameplay(0, 90); },
         [](const CGameSettings& s) { EXPECT_EQ(s.m_gameplay.m_pending.m_fieldOfView, 90.0f); }},
        {"field-of-view slider", [](CGameSettings& s) { return s.SetFieldOfView(72.5f); },
         [](const CGameSettings& s) { EXPECT_EQ(s.m_gameplay.m_pending.m_fieldOfView, 72.5f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSettings settings(m_folder.Wide("settings"));
        // True means the mark was set, so a case's value has to differ from the default.
        EXPECT_TRUE(c.set(settings));
        c.check(settings);
    }

    // Entries past a section, and a scheme that does not exist, change nothing.
    EXPECT_FALSE(m_settings.SetGeneral(9, 1));
    EXPECT_FALSE(m_settings.SetVideoQuality(14, 1));
    EXPECT_FALSE(m_settings.SetAudio(6, 1.0f));
    EXPECT_FALSE(m_settings.SetBinding(26, 0, {kKey, 'Z'}));
    // Entry 0 is the scheme, and there is no scheme 5.
    m_settings.SetControls(0, 5.0f);
    EXPECT_EQ(m_settings.m_controls.m_pending.m_scheme, 0);
    EXPECT_EQ(m_settings.m_general.m_dirtyCount + m_settings.m_video.m_dirtyCount + m_settings.m_audio.m_dirtyCount +
                  m_settings.m_bindings.m_dirtyCount,
              0u);
}

TEST_F(GameSettingsTest, AControlsMarkStaysWhileEitherSchemesValueDiffers)
{
    m_settings.SetControls(1, 5.0f);  // scheme 0 changed
    m_settings.SetControls(0, 1.0f);
    m_settings.SetControls(1, 6.0f);  // scheme 1 changed, then undone
    m_settings.SetControls(1, 3.0f);
    // One mark covers the entry for both schemes: scheme 1 is back at 3.0, but scheme 0 still
    // holds 5.0.
    EXPECT_EQ(m_settings.m_controls.m_dirtyCount, 1u);
    m_settings.SetControls(0, 0.0f);
    m_settings.SetControls(1, 3.0f);
    EXPECT_EQ(m_settings.m_controls.m_dirtyCount, 0u);
}

TEST_F(GameSettingsTest, TheSchemeShownIsWrittenToBothCopiesAndAddressesThePerSchemeValues)
{
    m_settings.SetControls(0, 1.0f);
    EXPECT_EQ(m_settings.m_controls.m_pending.m_scheme, 1);
    // Both copies change together, so choosing a scheme does not count as an unsaved edit.
    EXPECT_EQ(m_settings.m_controls.m_committed.m_scheme, 1);
    EXPECT_EQ(m_settings.m_controls.m_dirtyCount, 0u);

    EXPECT_TRUE(m_settings.SetControls(1, 5.0f));
    EXPECT_TRUE(m_settings.SetControls(3, 1.0f));
    EXPECT_TRUE(m_settings.SetBinding(0, 0, {kPad, 1}));
    const auto& pending = m_settings.m_controls.m_pending;
    EXPECT_EQ(pending.m_lookX[1], 5.0f);
    // The other scheme keeps its default 3.0, since setters index the arrays by the scheme now
    // chosen.
    EXPECT_EQ(pending.m_lookX[0], 3.0f);
    EXPECT_EQ(pending.m_invertY[1], 1);
    EXPECT_EQ(pending.m_invertY[0], 0);
    // Entries 1 and 3; the binding is counted in its own section.
    EXPECT_EQ(m_settings.m_controls.m_dirtyCount, 2u);
    EXPECT_EQ(m_settings.m_bindings.m_pending.At(1, 0, 0), (SettingsBinding{kPad, 1}));
    EXPECT_EQ(m_settings.m_bindings.m_pending.At(0, 0, 0), (SettingsBinding{2, 0}));
}

TEST_F(GameSettingsTest, AQualityPresetWritesVideoEntriesFiveToTwelve)
{
    // Moves the fog off its default first, so a preset that touched it would be seen.
    m_settings.SetVideoQuality(13, 0);
    EXPECT_TRUE(m_settings.WriteQualityPreset(1));
    const auto& video = m_settings.m_video.m_pending;
    EXPECT_EQ(video.m_antiAliasing, 2);
    EXPECT_EQ(video.m_bloom, 2);
    EXPECT_EQ(video.m_ambientOcclusion, 0);
    EXPECT_EQ(video.m_edgeDetection, 1);
    EXPECT_EQ(video.m_softParticles, 0);
    EXPECT_EQ(video.m_fog, 0);     // not part of the presets
    EXPECT_EQ(video.m_preset, 2);  // the page sets the preset entry itself

    // Preset 2 is the defaults but for ultra anti-aliasing (the defaults have high); custom changes nothing.
    EXPECT_TRUE(m_settings.WriteQualityPreset(2));
    EXPECT_EQ(video.m_antiAliasing, 4);
    EXPECT_FALSE(m_settings.WriteQualityPreset(App::kPresetCustom));
    EXPECT_EQ(m_settings.m_video.m_dirtyCount, 2u);  // the fog and anti-aliasing entries differ from the committed copy
}

TEST_F(GameSettingsTest, RevertAndRestoreCopyWholeSectionsAndClearTheirMarks)
{
    m_settings.SetGameplay(1, 0);
    m_settings.RevertGameplay();
    EXPECT_EQ(m_settings.m_gameplay.m_pending.m_crosshair, 1);
    EXPECT_EQ(m_settings.m_gameplay.m_dirtyCount, 0u);

    m_settings.SetGameplay(2, 0);
    EXPECT_TRUE(m_settings.CommitGameplay());
    EXPECT_EQ(m_settings.m_gameplay.m_committed.m_nameTags, 0);
    // Name tags are now committed at 0 and entry 3 has a pending edit, so restoring has to reset
    // both copies.
    m_settings.SetGameplay(3, 1);
    m_settings.RestoreGameplayDefaults();
    EXPECT_EQ(m_settings.m_gameplay.m_committed.m_nameTags, 1);
    EXPECT_EQ(m_settings.m_gameplay.m_pending.m_hideAddresses, 0);
    EXPECT_EQ(m_settings.m_gameplay.m_dirtyCount, 0u);
}

TEST_F(GameSettingsTest, CommittedAndRestoredControlsBecomeLiveInTheActionTable)
{
    CInputControls& controls = CInputControls::Get();
    // The action table is one object for the whole process; building it anew keeps bindings from
    // other tests out.
    controls.BuildTable();
    App::ApplyControlSettings(m_settings);
    // Looks the action up at each call, so a check sees the live table and not an earlier copy.
    const auto forward = [&] { return controls.ActionAt(0, CInputControls::kActionMoveForward).m_primary.m_positive; };
    EXPECT_EQ(forward().m_code, static_cast<uint32_t>('W'));

    m_settings.SetBinding(4, 0, {kKey, 'Z'});
    m_settings.SetControls(1, 4.0f);
    EXPECT_EQ(forward().m_code, static_cast<uint32_t>('W'));  // pending only
    m_settings.CommitControls();
    EXPECT_EQ(forward().m_device, kKey);
    EXPECT_EQ(forward().m_code, static_cast<uint32_t>('Z'));
    // The live scale is a quarter of the stored value here: 4.0 gives 1.0, and the default 3.0
    // gives 0.75 below.
    EXPECT_EQ(controls.ActionAt(0, CInputControls::kActionLookX).m_primary.m_positive.m_scale, 1.0f);
    EXPECT_EQ(m_settings.m_bindings.m_dirtyCount + m_settings.m_controls.m_dirtyCount, 0u);

    m_settings.SetBinding(4, 0, {kKey, 'Y'});
    // Goes back to the last commit, 'Z', and not to the default 'W'.
    m_settings.RevertControls();
    EXPECT_EQ(m_settings.m_bindings.m_pending.At(0, 4, 0), (SettingsBinding{kKey, 'Z'}));

    // Takes effect in the live table at once, with no commit call.
    m_settings.RestoreControlDefaults();
    EXPECT_EQ(forward().m_code, static_cast<uint32_t>('W'));
    EXPECT_EQ(controls.ActionAt(0, CInputControls::kActionLookX).m_primary.m_positive.m_scale, 0.75f);
}

}  // namespace
