/*
 * Connects the tests to the game's process-wide services. SetUp points the service locator and the
 * input controls at the fixture's own graphics, platform and device, binds the left and right
 * mouse buttons and starts in the playing state; TearDown takes those pointers out again. In
 * between, a test advances through Frame, which evaluates the input, lays the queued action values
 * over the result and then runs the test's body.
 */
#include "hud/hud_fixture.h"

#include "game/game_info.h"
#include "platform/service_locator.h"
#include "support/fake_platform.h"

namespace HudTest {

void HudTestBase::SetUp()
{
    ItemTestBase::SetUp();
    TestSupport::EnsureArena();
    App::CServiceLocator& services = App::CServiceLocator::Get();
    services.m_graphics = &m_graphics;
    services.m_platform = &m_platform;
    services.m_input = &m_device;
    m_device.Init();
    CInputControls& controls = CInputControls::Get();
    controls.m_device = &m_device;
    App::ControlBindingTable table;
    table.bindings[0][0][0] = {App::kDeviceMouse, App::kMouseLeft};
    table.bindings[0][1][0] = {App::kDeviceMouse, App::kMouseRight};
    App::ApplyControlSettings(table);
    SetViewport(1280.0f, 720.0f);
    SetState(App::CGameState::kPlaying);
}

void HudTestBase::TearDown()
{
    SetState(App::CGameState::kPlaying);
    App::CServiceLocator& services = App::CServiceLocator::Get();
    // The locator outlives the fixture, so a pointer left here would dangle once the fixture's
    // members are destroyed.
    services.m_graphics = nullptr;
    services.m_platform = nullptr;
    services.m_input = nullptr;
    CInputControls::Get().m_device = nullptr;
    ItemTestBase::TearDown();
}

void HudTestBase::SetViewport(float width, float height)
{
    m_graphics.m_viewport.width = width;
    m_graphics.m_viewport.height = height;
}

void HudTestBase::SetState(int32_t state)
{
    App::CGameState& gameState = App::CGameInfo::Get().m_gameState;
    gameState.m_state = state;
    gameState.ApplyState();
}

int32_t HudTestBase::State() const
{
    return App::CGameInfo::Get().m_gameState.m_state;
}

void HudTestBase::Frame(const std::function<void()>& body)
{
    CInputControls& controls = CInputControls::Get();
    controls.Evaluate();
    for (const Fired& fired : m_fired) {
        SetAction(fired.action, fired.value);
    }
    // Emptied before the body runs, so a Fire made inside the body is kept for the next Frame.
    m_fired.clear();
    body();
    m_device.EndFrame();
}

}  // namespace HudTest
