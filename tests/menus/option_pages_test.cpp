// The option pages driven as a player drives them: rows clicked, keys captured, Apply, Defaults and Back with the
// questions answered, and the settings file read back after each step.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/game_info.h"
#include "menus/main_menu.h"
#include "menus/pause_menu.h"
#include "menu_test_env.h"
#include "platform/input_controls.h"

namespace {

using App::CGameSettings;
using App::SettingsBinding;
using Page = App::CGMOptionsPage<App::MainMenuLayer>;

enum Copy { kCommitted, kPending };

// Both copies of a section must have the same type: the conditional then yields the member itself,
// and the returned reference does not point to a temporary.
template <typename Section>
const auto& Block(const Section& section, Copy copy)
{
    return copy == kPending ? section.m_pending : section.m_committed;
}

CGameSettings& Settings()
{
    return App::CGameInfo::Get().m_settings;
}

class OptionPagesTest : public MenusTest::MenuTest {
protected:
    void SetUp() override
    {
        // The base sets up the game information that holds the settings, so it goes first. The
        // settings are reset before the menu loads, so that it does not start from what an earlier
        // test left in the file.
        MenuTest::SetUp();
        ResetSettings();
        m_menu.Init();
        m_menu.Load();
    }
    void TearDown() override
    {
        // The input controls are shared by the whole process. A capture still waiting when a test
        // ends would otherwise be armed in the next one.
        CInputControls::Get().CancelCapture();
        m_menu.Release();
        MenuTest::TearDown();
    }

    // Every section at its defaults, in memory and in the file; the action table is left as the test set it.
    static void ResetSettings()
    {
        CGameSettings& settings = Settings();
        settings.m_general.Restore();
        settings.m_video.Restore();
        settings.m_audio.Restore();
        settings.m_gameplay.Restore();
        settings.m_controls.Restore();
        settings.m_bindings.Restore();
        // A failed assertion returns from this helper only; the caller goes on, with the test
        // marked as failed.
        ASSERT_TRUE(settings.Save());
    }
    // The settings as the file holds them.
    static std::unique_ptr<CGameSettings> Reloaded()
    {
        // A second object on the same path sees only what was saved. Comparing it with Settings()
        // tells an edit in memory from a stored one.
        auto settings = std::make_unique<CGameSettings>(Settings().Path());
        settings->Load();
        return settings;
    }

    void ClickAt(UI::Point2 point)
    {
        MoveTo(point.x, point.y);
        Button(App::kMouseLeft, true);
        Step(m_menu);
        Button(App::kMouseLeft, false);
        Step(m_menu);
    }
    void ClickRow(const UI::CUIOption& row)
    {
        // Row bounds are already in pointer space, so their centre needs none of the conversion
        // that CentreOf does for a button's quad.
        ClickAt({row.m_bounds.x + row.m_bounds.w / 2.0f, row.m_bounds.y + row.m_bounds.h / 2.0f});
    }
    // A click on the row's primary cell, then the key.
    void Capture(const UI::CUIKeyBinding& row, uint8_t key)
    {
        // The cells are placed when drawn, and a row near the list's foot is first updated in the frame after.
        StepFrames(m_menu, 2);
        const UI::Rect& cell = row.m_primaryRect;
        ClickAt({cell.x + cell.w / 2.0f, cell.y + cell.h / 2.0f});
        // ClickAt has run both the press and the release frame by now, so the capture is armed and
        // takes this key as the new binding instead of leaving it to the menu.
        Tap(m_menu, key);
    }
    // Apply's state is refreshed by the page's frame. After a value is changed directly, a Step is
    // needed before this answers for it.
    static bool ApplyEnabled(const Page& page) { return page.m_apply.m_state != UI::kStateDisabled; }

    // One change on each page, and the value it changes as the page's section holds it.
    struct PageCase {
        const char* name;
        Page* page;
        // The page that Back leads to, which is also where both answers to the unsaved changes
        // question lead.
        int32_t parent;
        std::function<void()> change;
        std::function<float(const CGameSettings&, Copy)> value;
        // The value at the defaults, so it holds only right after ResetSettings. Switches and key
        // codes are compared as floats too, which hold such small whole numbers exactly.
        float before;
        float after;
    };
    // The closures refer to the fixture and its m_menu, not to anything local to this call, so
    // they stay usable for as long as the fixture lives. Each change is a single click or capture
    // from the defaults: the video row, for example, steps from preset 2 to preset 3, which takes
    // anti-aliasing from 3 to 4.
    std::vector<PageCase> Cases()
    {
        App::CMainMenu& menu = m_menu;
        return {
            {"general: resizable window off", &menu.m_generalOptions, App::kMainMainMenu,
             [&] { ClickRow(menu.m_generalOptions.m_resizable); },
             [](const CGameSettings& s, Copy c) { return float(Block(s.m_general, c).m_resizable); }, 1.0f, 0.0f},
            {"video: preset 3 with its anti-aliasing 4", &menu.m_videoOptions, App::kMainGeneralOptions,
             [&] { ClickRow(menu.m_videoOptions.m_preset); },
             [](const CGameSettings& s, Copy c) { return float(Block(s.m_video, c).m_antiAliasing); }, 3.0f, 4.0f},
            {"audio: muted", &menu.m_audioOptions, App::kMainGeneralOptions,
             [&] { ClickRow(menu.m_audioOptions.m_mute); },
             [](const CGameSettings& s, Copy c) { return float(Block(s.m_audio, c).m_mute); }, 0.0f, 1.0f},
            {"gameplay: crosshair off", &menu.m_gameplayOptions, App::kMainGeneralOptions,
             [&] { ClickRow(menu.m_gameplayOptions.m_switches[0]); },
             [](const CGameSettings& s, Copy c) { return float(Block(s.m_gameplay, c).m_crosshair); }, 1.0f, 0.0f},
            {"controls: forward captured as Z", &menu.m_controls, App::kMainGeneralOptions,
             [&] { Capture(menu.m_controls.m_bindings[4], 'Z'); },
             [](const CGameSettings& s, Copy c) { return float(Block(s.m_bindings, c).At(0, 4, 0).m_code); }, 'W',
             'Z'},
        };
    }

    App::CMainMenu m_menu;
};

TEST_F(OptionPagesTest, ApplyStoresTheChangeAndDisablesItselfUntilTheNextOne)
{
    for (const PageCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // The cases share one menu and one settings file, so each has to start from the defaults
        // again for its before value to hold.
        ResetSettings();
        // An edit left pending on another page reaches the file with this page's Apply too: the file holds what the
        // pages hold.
        const bool otherPage = c.page != &m_menu.m_videoOptions;
        // Entry 3 is the view distance. The video case leaves it alone, because the edit would
        // make its own page dirty and Apply would be enabled before the change under test.
        if (otherPage) {
            Settings().SetVideoValue(3, 20);
        }
        m_menu.Open(c.page->m_ownId);
        // One frame lets the opened page set its Apply button. It must come up disabled even while
        // the video section has an edit pending, since a page answers for its own section only.
        Step(m_menu);
        EXPECT_FALSE(ApplyEnabled(*c.page));
        c.change();
        EXPECT_EQ(c.value(Settings(), kPending), c.after);
        EXPECT_EQ(c.value(*Reloaded(), kCommitted), c.before);  // nothing stored before Apply
        ASSERT_TRUE(ApplyEnabled(*c.page));
        Click(m_menu, c.page->m_apply);
        const std::unique_ptr<CGameSettings> stored = Reloaded();
        EXPECT_EQ(c.value(*stored, kCommitted), c.after);
        if (otherPage) {
            // Loading puts the stored 20 into the committed copy, although the Apply that was
            // clicked belongs to another page.
            EXPECT_EQ(stored->m_video.m_committed.m_viewDistance, 20);
            Settings().m_video.Revert();
        }
        EXPECT_FALSE(c.page->IsDirty());
        EXPECT_FALSE(ApplyEnabled(*c.page));
        EXPECT_EQ(m_menu.m_currentPageId, c.page->m_ownId);
        // Nothing pending: Back leaves without a question.
        Tap(m_menu, MenusTest::kKeyEscape);
        EXPECT_EQ(m_menu.m_currentPageId, c.parent);
    }
}

TEST_F(OptionPagesTest, LeavingWithAChangeAsksAndNoPutsTheCommittedValueBackWithoutSaving)
{
    for (const PageCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ResetSettings();
        m_menu.Open(c.page->m_ownId);
        c.change();
        Tap(m_menu, MenusTest::kKeyEscape);
        // The question is a page of the same menu, so it shows up as the current page. The checks
        // that follow use its buttons, hence the assertion that stops the test here.
        ASSERT_EQ(m_menu.m_currentPageId, App::kMainConfirm);
        EXPECT_EQ(m_menu.m_request.m_messageKey, Page::kUnsavedQuestionKey);
        Click(m_menu, m_menu.m_confirm.m_no);
        // No still leaves: it drops the edit and goes on to the parent instead of returning to the
        // option page.
        EXPECT_EQ(m_menu.m_currentPageId, c.parent);
        EXPECT_EQ(c.value(Settings(), kPending), c.before);
        EXPECT_FALSE(c.page->IsDirty());
        EXPECT_EQ(c.value(*Reloaded(), kCommitted), c.before);
    }
}

TEST_F(OptionPagesTest, LeavingWithAChangeAndYesAppliesIt)
{
    // Case 2 is the audio page, whose change takes mute from 0 to 1. SetUp has already put the
    // settings at their defaults.
    const PageCase c = Cases()[2];
    m_menu.Open(c.page->m_ownId);
    c.change();
    Tap(m_menu, MenusTest::kKeyEscape);
    Click(m_menu, m_menu.m_confirm.m_yes);
    EXPECT_EQ(m_menu.m_currentPageId, c.parent);
    EXPECT_EQ(c.value(*Reloaded(), kCommitted), c.after);
}

TEST_F(OptionPagesTest, DefaultsAsksAndOnlyYesRestoresTheSectionWhileNoKeepsPendingEdits)
{
    for (const PageCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ResetSettings();
        m_menu.Open(c.page->m_ownId);
        c.change();
        Click(m_menu, c.page->m_apply);
        c.change();  // pending again: back to the start value, or a second capture of the same key
        // Read rather than assumed, because a second change ends differently from page to page:
        // mute goes from 1 back to 0, while the video preset steps from 3 to custom and leaves
        // anti-aliasing at 4.
        const float pending = c.value(Settings(), kPending);
        Click(m_menu, c.page->m_defaults);
        ASSERT_EQ(m_menu.m_currentPageId, App::kMainConfirm);
        EXPECT_EQ(m_menu.m_request.m_messageKey, Page::kDefaultsQuestionKey);
        Click(m_menu, m_menu.m_confirm.m_no);
        EXPECT_EQ(m_menu.m_currentPageId, c.page->m_ownId);
        EXPECT_EQ(c.value(Settings(), kPending), pending);
        // The file still has the applied value: neither the pending edit nor the refused defaults
        // reached it.
        EXPECT_EQ(c.value(*Reloaded(), kCommitted), c.after);

        Click(m_menu, c.page->m_defaults);
        Click(m_menu, m_menu.m_confirm.m_yes);
        EXPECT_EQ(m_menu.m_currentPageId, c.page->m_ownId);
        // Yes resets the pending and the committed copy and saves at once, without a click on
        // Apply. The three checks cover both copies and the file.
        EXPECT_EQ(c.value(Settings(), kPending), c.before);
        EXPECT_EQ(c.value(Settings(), kCommitted), c.before);
        EXPECT_EQ(c.value(*Reloaded(), kCommitted), c.before);
        EXPECT_FALSE(c.page->IsDirty());
    }
}

TEST_F(OptionPagesTest, PresetsCountAsEditsSoSteppingBackToCustomStillAsks)
{
    CGameSettings& settings = Settings();
    // Entry 4 is the preset. Custom is committed over the default quality values, which are those
    // of preset 2, so the five clicks below go from custom through 0, 1, 2 and 3 to custom again.
    settings.SetVideoValue(4, App::kPresetCustom);
    settings.CommitVideo();
    App::CMMVideoOptions& page = m_menu.m_videoOptions;
    m_menu.Open(App::kMainVideoOptions);
    ClickRow(page.m_preset);  // custom wraps to preset 0
    ClickRow(page.m_preset);  // preset 1
    EXPECT_EQ(page.m_qualityLevels[0].m_index, 2u);
    EXPECT_EQ(page.m_qualityLevels[1].m_index, 2u);
    EXPECT_EQ(page.m_qualityLevels[2].m_index, 0u);
    EXPECT_EQ(page.m_edgeDetection.m_ticked, 1);
    EXPECT_EQ(page.m_particles.m_ticked, 0);
    EXPECT_EQ(page.m_fog.m_ticked, 1);
    ClickRow(page.m_preset);
    ClickRow(page.m_preset);  // preset 3
    ClickRow(page.m_preset);  // custom again: the preset entry is back where it was, preset 3's values are not
    EXPECT_EQ(settings.m_video.m_pending.m_preset, App::kPresetCustom);
    EXPECT_EQ(settings.m_video.m_pending.m_antiAliasing, 4);
    // An entry counts as dirty when it differs from its committed value, not when it was touched:
    // the preset is custom on both sides and drops out of the count.
    EXPECT_EQ(settings.m_video.m_dirtyCount, 4u);  // entries 6 to 9 differ from preset 2's values
    EXPECT_TRUE(ApplyEnabled(page));

    // A level changed by hand turns the preset to custom.
    ClickRow(page.m_preset);  // preset 0
    // This row is the anti-aliasing level. One click from preset 0 brings it to 1, which no longer
    // fits the preset.
    ClickRow(page.m_qualityLevels[0]);
    EXPECT_EQ(page.m_preset.m_index, App::kPresetCustom);
    EXPECT_EQ(settings.m_video.m_pending.m_antiAliasing, 1);

    Tap(m_menu, MenusTest::kKeyEscape);
    ASSERT_EQ(m_menu.m_currentPageId, App::kMainConfirm);
    Click(m_menu, m_menu.m_confirm.m_no);
    // The revert returns to the committed values, so anti-aliasing is 3 again and not preset 0's
    // level.
    EXPECT_EQ(settings.m_video.m_pending.m_antiAliasing, 3);
    EXPECT_EQ(settings.m_video.m_dirtyCount, 0u);
}

TEST_F(OptionPagesTest, GeneralRowsFollowTheWindowChoices)
{
    App::CMMGeneralOptions& page = m_menu.m_generalOptions;
    const auto enabled = [](const UI::CUISelectText& row) { return row.m_state != UI::kStateDisabled; };
    // A resizable window whose stored style is borderless: the style shows framed and is stored so.
    Settings().SetGeneralBool(1, 1);
    Settings().CommitGeneral();
    m_menu.Open(App::kMainGeneralOptions);
    Step(m_menu);
    EXPECT_EQ(page.m_windowStyle.m_index, 0u);
    EXPECT_EQ(Settings().m_general.m_pending.m_displayMode, 0);
    EXPECT_FALSE(enabled(page.m_windowStyle));
    EXPECT_FALSE(enabled(page.m_resolutionList));
    EXPECT_FALSE(enabled(page.m_resolution));
    EXPECT_FALSE(enabled(page.m_monitor));

    // Turns resizable off, which frees the style and both resolution rows. The monitor row has to
    // wait for the borderless style.
    ClickRow(page.m_resizable);
    EXPECT_TRUE(enabled(page.m_windowStyle));
    EXPECT_TRUE(enabled(page.m_resolutionList));
    EXPECT_TRUE(enabled(page.m_resolution));

    // Each resolution list keeps its own choice.
    EXPECT_EQ(page.m_resolution.m_index, 0u);
    // The choices are stored per list: the first list stands at 0, the second at 1 and the third
    // at 3. The click on the resolution moves only the second, from 1 to 2, so the third still
    // shows its 3.
    ClickRow(page.m_resolutionList);
    EXPECT_EQ(page.m_resolution.m_list, &page.m_resolutions16x10);
    EXPECT_EQ(page.m_resolution.m_index, 1u);
    ClickRow(page.m_resolution);
    EXPECT_EQ(Settings().m_general.m_pending.m_resolution[1], 2);
    ClickRow(page.m_resolutionList);
    EXPECT_EQ(page.m_resolution.m_index, 3u);

    // From framed to borderless: the monitor can be chosen now, while resizing and the resolution
    // no longer apply. The next click on the row undoes this.
    ClickRow(page.m_windowStyle);
    EXPECT_TRUE(enabled(page.m_monitor));
    EXPECT_FALSE(enabled(page.m_resizable));
    EXPECT_FALSE(enabled(page.m_resolutionList));
    EXPECT_FALSE(enabled(page.m_resolution));
    ClickRow(page.m_windowStyle);
    EXPECT_FALSE(enabled(page.m_monitor));
    EXPECT_TRUE(enabled(page.m_resizable));

    // Vertical sync darkens the cap, which keeps its value.
    EXPECT_EQ(page.m_frameRate.m_partStates[UI::CUISlider::kPartText], UI::kStateDisabled);
    ClickRow(page.m_verticalSync);
    EXPECT_NE(page.m_frameRate.m_partStates[UI::CUISlider::kPartText], UI::kStateDisabled);
    // Placing the knob and calling ApplyKnob takes the place of a drag. The pending value and the
    // text change within the call, so no frame is needed before the checks.
    page.m_frameRate.m_knobPosition = 0.5f;
    page.m_frameRate.ApplyKnob();
    EXPECT_EQ(Settings().m_general.m_pending.m_frameRateCap, 170.0f);  // steps of ten
    EXPECT_EQ(page.m_frameRate.m_valueText, u"170");
}

TEST_F(OptionPagesTest, ALinkAsksFirstWhenTheGeneralPageHoldsChangesAndBothAnswersFollowIt)
{
    App::CMMGeneralOptions& page = m_menu.m_generalOptions;
    m_menu.Open(App::kMainGeneralOptions);
    // With nothing changed, the link opens its page directly. Below, the same kind of click has to
    // pass the question first.
    ClickRow(page.m_links[1]);
    EXPECT_EQ(m_menu.m_currentPageId, App::kMainAudioOptions);
    Tap(m_menu, MenusTest::kKeyEscape);
    ASSERT_EQ(m_menu.m_currentPageId, App::kMainGeneralOptions);
    // No goes first because vertical sync starts at 1 and must still be 1 in the file after it.
    // Yes then stores 0; in the reverse order the file would already hold 0 when No is checked.
    for (const bool yes : {false, true}) {
        ClickRow(page.m_verticalSync);
        ClickRow(page.m_links[3]);
        ASSERT_EQ(m_menu.m_currentPageId, App::kMainConfirm);
        Click(m_menu, yes ? m_menu.m_confirm.m_yes : m_menu.m_confirm.m_no);
        EXPECT_EQ(m_menu.m_currentPageId, App::kMainControls);
        EXPECT_EQ(Reloaded()->m_general.m_committed.m_verticalSync, yes ? 0 : 1);
        // Back from the controls to the general page, where the next round starts.
        Tap(m_menu, MenusTest::kKeyEscape);
    }
}

TEST_F(OptionPagesTest, MuteDarkensTheSlidersAndAVolumeMovedBackClearsItsMark)
{
    App::CMMAudioOptions& page = m_menu.m_audioOptions;
    m_menu.Open(App::kMainAudioOptions);
    UI::CUISlider& master = page.m_volumes[0];
    // 0.25 and 0.5 are exact in binary, so the comparisons can be exact, and a return to 0.5
    // equals the committed volume and clears the mark.
    master.m_knobPosition = 0.25f;
    master.ApplyKnob();
    EXPECT_EQ(Settings().m_audio.m_pending.m_master, 0.25f);
    Step(m_menu);
    EXPECT_TRUE(ApplyEnabled(page));
    master.m_knobPosition = 0.5f;
    master.ApplyKnob();
    Step(m_menu);
    EXPECT_FALSE(ApplyEnabled(page));

    ClickRow(page.m_mute);
    for (const UI::CUISlider& volume : page.m_volumes) {
        EXPECT_EQ(volume.m_partStates[UI::CUISlider::kPartKnob], UI::kStateDisabled);
    }
    ClickRow(page.m_mute);
    for (const UI::CUISlider& volume : page.m_volumes) {
        EXPECT_NE(volume.m_partStates[UI::CUISlider::kPartKnob], UI::kStateDisabled);
    }
    // Muting only disables the sliders; the volume under it is kept.
    EXPECT_EQ(master.m_value, 0.5f);
}

TEST_F(OptionPagesTest, TheSchemeToggleShowsThePadSchemeWithoutMakingThePageDirty)
{
    App::CMMControls& page = m_menu.m_controls;
    m_menu.Open(App::kMainControls);
    Step(m_menu);
    UI::CUIKeyBinding& look = page.m_bindings[8];
    // Row 8 can be bound in the pad scheme only, so its state shows which scheme the page has up.
    EXPECT_FALSE(look.IsEnabled());
    EXPECT_EQ(page.m_bindings[4].m_captureDevices, App::kCaptureKeys | App::kCaptureMouse);
    ClickRow(page.m_scheme);
    EXPECT_TRUE(look.IsEnabled());
    EXPECT_EQ(page.m_bindings[4].m_captureDevices, App::kCapturePad);
    EXPECT_EQ(page.m_bindings[4].m_primaryBinding.m_kind, App::kDevicePad);
    const uint16_t padCode = page.m_bindings[4].m_primaryBinding.m_code;  // a copy: the record is packed
    EXPECT_EQ(padCode, 18);
    // Switching the scheme changes what the rows show and is not counted as an edit, so it neither
    // enables Apply nor raises the question.
    EXPECT_FALSE(page.IsDirty());
    EXPECT_FALSE(ApplyEnabled(page));
    // Sensitivities belong to the scheme shown.
    page.m_sensitivities[0].m_knobPosition = 1.0f;
    page.m_sensitivities[0].ApplyKnob();
    // Index 1 is the pad scheme, now at the slider's upper end of 10; index 0, for keyboard and
    // mouse, keeps its default of 3.
    EXPECT_EQ(Settings().m_controls.m_pending.m_lookX[1], 10.0f);
    EXPECT_EQ(Settings().m_controls.m_pending.m_lookX[0], 3.0f);
    // Shown again on return, and the scheme itself is stored with the next save.
    Tap(m_menu, MenusTest::kKeyEscape);
    // The sensitivity edit is what raises the question here. No takes it back to 3, yet the scheme
    // stays at 1, as the checks below show.
    Click(m_menu, m_menu.m_confirm.m_no);
    m_menu.Open(App::kMainControls);
    EXPECT_EQ(page.m_scheme.m_index, 1u);
    EXPECT_EQ(page.m_sensitivities[0].m_value, 3.0f);
    EXPECT_EQ(Settings().m_controls.m_committed.m_scheme, 1);
}

TEST_F(OptionPagesTest, ACapturedBindingIsAppliedAndDrivesItsActionWhileAnAbandonedOneChangesNothing)
{
    App::CMMControls& page = m_menu.m_controls;
    m_menu.Open(App::kMainControls);
    Step(m_menu);
    UI::CUIKeyBinding& pause = page.m_bindings[3];
    // A reference to the row's own rectangle, so later clicks use the place where the cell was
    // last drawn.
    const UI::Rect& cell = pause.m_primaryRect;
    // Escape abandons the capture: the cell keeps Escape and nothing is pending.
    ClickAt({cell.x + cell.w / 2.0f, cell.y + cell.h / 2.0f});
    ASSERT_TRUE(pause.IsCapturing());
    Tap(m_menu, MenusTest::kKeyEscape);
    // The capture consumes Escape: the same key press must not also act as Back and leave the
    // page.
    EXPECT_EQ(m_menu.m_currentPageId, App::kMainControls);
    EXPECT_FALSE(pause.IsCapturing());
    const uint16_t keyCode = pause.m_primaryBinding.m_code;
    EXPECT_EQ(keyCode, MenusTest::kKeyEscape);
    EXPECT_FALSE(page.IsDirty());
    // So does leaving the page while the capture waits.
    ClickAt({cell.x + cell.w / 2.0f, cell.y + cell.h / 2.0f});
    m_menu.Open(App::kMainMainMenu);
    EXPECT_FALSE(CInputControls::Get().IsCaptureArmed());

    m_menu.Open(App::kMainControls);
    Step(m_menu);
    Capture(pause, 'K');
    EXPECT_EQ(Settings().m_bindings.m_pending.At(0, 3, 0), (SettingsBinding{App::kDeviceKey, 'K'}));
    // Apply both stores the binding and hands it to the input controls. Until then pause follows
    // the P that the environment's SetUp bound, because resetting the settings leaves the action
    // table alone.
    Click(m_menu, page.m_apply);
    EXPECT_EQ(Reloaded()->m_bindings.m_committed.At(0, 3, 0), (SettingsBinding{App::kDeviceKey, 'K'}));
    // The pause action follows K now, and Escape no longer.
    const auto pausing = [this](uint8_t key) {
        bool active = false;
        Key(key, true);
        // The frame asks for the action directly and runs no menu, so Escape cannot trigger Back
        // on the page that is still open.
        Frame([&] { active = CInputControls::Get().IsActionActive(CInputControls::kActionPause); });
        Key(key, false);
        return active;
    };
    EXPECT_TRUE(pausing('K'));
    EXPECT_FALSE(pausing(MenusTest::kKeyEscape));
}

TEST_F(OptionPagesTest, ThePauseMenuHasTheSamePagesUnderItsOwnIds)
{
    App::CPauseMenu pause;
    // This menu belongs to the test alone. TearDown releases only m_menu, so the test itself has
    // to load, close and release this one.
    pause.Init();
    pause.Load();
    pause.Open(App::kPausePage);
    Click(pause, pause.m_pausePage.m_options);
    ASSERT_EQ(pause.m_currentPageId, App::kPauseGeneralOptions);
    const UI::CUIOption& link = pause.m_generalOptions.m_links[2];
    // Clicked by hand because ClickAt and ClickRow step the fixture's m_menu, and the frames here
    // must run the pause menu.
    MoveTo(link.m_bounds.x + link.m_bounds.w / 2.0f, link.m_bounds.y + link.m_bounds.h / 2.0f);
    Button(App::kMouseLeft, true);
    Step(pause);
    Button(App::kMouseLeft, false);
    Step(pause);
    EXPECT_EQ(pause.m_currentPageId, App::kPauseGameplayOptions);
    // Each Escape goes up one page: from gameplay to the general options, then to the pause page.
    Tap(pause, MenusTest::kKeyEscape);
    Tap(pause, MenusTest::kKeyEscape);
    EXPECT_EQ(pause.m_currentPageId, App::kPausePage);
    pause.Close();
    pause.Release();
}

}  // namespace
