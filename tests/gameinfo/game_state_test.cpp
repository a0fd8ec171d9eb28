/*
 * Checks that applying a game state switches the gameplay actions on or off alike in both control
 * schemes and sets the matching cursor mode. The tests write m_state directly, call ApplyState or
 * Reset, then read the enabled flags from the shared action table and the cursor mode from the
 * fake platform. Held keys are fed to the device and read back through Evaluate.
 */
#include <gtest/gtest.h>

#include <set>

#include "gameinfo/game_settings.h"
#include "gameinfo/game_state.h"
#include "platform/input_controls.h"
#include "platform/input_sdl.h"
#include "platform/service_locator.h"
#include "support/fake_platform.h"
#include "support/temp_folder.h"

namespace {

using App::CGameState;

// The action table with the default bindings over a device fed by hand, and a platform that records the cursor mode.
class GameStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_controls.m_device = &m_device;
        // The action table belongs to a singleton that outlives a test, so it is rebuilt here and
        // actions disabled by an earlier test do not carry over.
        m_controls.BuildTable();
        App::CGameSettings settings(m_folder.Wide("settings"));
        App::ApplyControlSettings(settings);
        App::CServiceLocator::Get().m_platform = &m_platform;
    }

    void TearDown() override
    {
        // Both pointers lead to members of this fixture, which is destroyed after TearDown; left
        // set, they would dangle in the singletons.
        App::CServiceLocator::Get().m_platform = nullptr;
        m_controls.m_device = nullptr;
    }

    std::set<uint32_t> LiveGameplayActions()
    {
        std::set<uint32_t> live;
        for (uint32_t action = 4; action <= 21; ++action) {
            const bool scheme0 = m_controls.ActionAt(0, action).m_enabled != 0;
            // Scheme 0 decides whether an action counts as live. A disagreeing scheme 1 fails the
            // test without stopping the loop, so one run names each mismatch.
            EXPECT_EQ(scheme0, m_controls.ActionAt(1, action).m_enabled != 0) << "action " << action;
            if (scheme0) {
                live.insert(action);
            }
        }
        return live;
    }

    TestSupport::CTempFolder m_folder;
    CInputControls& m_controls = CInputControls::Get();
    App::CInputSdl m_device;
    TestSupport::CFakePlatform m_platform;
    CGameState m_state;
};

TEST_F(GameStateTest, EachStateLeavesOnlyTheActionThatClosesItLiveAndFreesTheCursor)
{
    std::set<uint32_t> all;
    for (uint32_t action = 4; action <= 21; ++action) {
        all.insert(action);
    }
    struct Case {
        int32_t state;
        std::set<uint32_t> live;
        int32_t cursor;
    };
    const Case cases[] = {
        {CGameState::kInventory, {17}, App::kCursorFree}, {CGameState::kStorage, {11}, App::kCursorFree},
        {CGameState::kTerminal, {18}, App::kCursorFree},  {CGameState::kChat, {21}, App::kCursorFree},
        {CGameState::kPaused, {}, App::kCursorFree},      {CGameState::kPlaying, all, App::kCursorCaptured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        m_state.m_state = c.state;
        m_state.ApplyState();
        EXPECT_EQ(LiveGameplayActions(), c.live);
        EXPECT_EQ(m_platform.m_cursorMode, c.cursor);
        // Clicks, menu back, pause and the debug lines stay live in every state.
        for (uint32_t action : {0u, 1u, 2u, 3u, 22u}) {
            EXPECT_EQ(m_controls.ActionAt(0, action).m_enabled, 1);
        }
    }

    // Set by hand so that the next check sees Reset itself put kPlaying back.
    m_state.m_state = CGameState::kInventory;
    m_state.Reset();
    EXPECT_EQ(m_state.m_state, CGameState::kPlaying);
    EXPECT_EQ(LiveGameplayActions(), all);
    EXPECT_EQ(m_platform.m_cursorMode, App::kCursorCaptured);
}

TEST_F(GameStateTest, InThePauseMenuAHeldMovementKeyReadsZero)
{
    m_device.SetKey('W', true);
    m_controls.Evaluate();
    EXPECT_EQ(m_controls.ActionAt(0, CInputControls::kActionMoveForward).m_primary.m_value, 1.0f);

    m_state.m_state = CGameState::kPaused;
    m_state.ApplyState();
    // W is still held, so the zero comes from the paused state and not from a released key.
    m_controls.Evaluate();
    EXPECT_EQ(m_controls.ActionAt(0, CInputControls::kActionMoveForward).m_primary.m_value, 0.0f);
    EXPECT_FALSE(m_controls.IsActionActive(CInputControls::kActionMoveForward));
}

}  // namespace
