#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "app/app_base.h"
#include "app/application.h"
#include "platform/input_controls.h"
#include "platform/input_sdl.h"
#include "app/program_entry.h"
#include "graphics/vk_graphics.h"
#include "platform/service_locator.h"
#include "resources/resource_pack.h"
#include "core/aligned_heap.h"
#include "core/frame_context.h"
#include "core/destroy_queue.h"
#include "support/test_scene.h"
#include "support/fake_platform.h"

namespace {

class CCountingObject final : public IObject {
public:
    explicit CCountingObject(int* pReleases) : m_releases(pReleases) {}
    void Release() override { ++*m_releases; }

private:
    int* m_releases;
};

// Notes at its release whether the GPU device it would give its buffers back to still exists.
class CDeviceChildObject final : public IObject {
public:
    explicit CDeviceChildObject(int* pReleasesWithDevice) : m_releasesWithDevice(pReleasesWithDevice) {}
    void Release() override
    {
        const auto* pGraphics = dynamic_cast<Graphics::CVkGraphics*>(App::CServiceLocator::Get().m_graphics);
        if (pGraphics != nullptr && pGraphics->HasDevice()) {
            ++*m_releasesWithDevice;
        }
    }

private:
    int* m_releasesWithDevice;
};

// The start-up passes compile the debug overlay's shaders from the package; the game's scene reads the package's
// index in its Load, the recording scene does not.
void LoadPackageIndex()
{
    Resources::CResourcePack::Get().LoadIndex((std::string(ORRIVANE_RESOURCES_DIR) + "/Packages/pack.vxp").c_str());
}

// A program gives its arena back when it ends, and with it every object the resource registries name; a process
// runs the program once. Each test here starts from the registries a new process has, the package index read.
class AppLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Resources::CResourcePack& pack = Resources::CResourcePack::Get();
        pack.~CResourcePack();
        new (&pack) Resources::CResourcePack();
        LoadPackageIndex();
    }
};

// The application without a window or a GPU: the loop's own behaviour, with a platform the test controls.
class CLoopApp final : public App::CAppBase {
public:
    void Create() override {}
    void CreateResources() override { CreateResourcesPass(); }
};

TEST_F(AppLoopTest, QuitWithSevenEndsTheLoopWithSevenAfterTheWholePass)
{
    TestSupport::CTestScene scene;
    int releases = 0;
    int releasesWithDevice = 0;
    scene.m_onUpdate = [&](int frame) {
        if (frame == 1) {
            // Queued during the run and far too young for the render worker: the exit drain releases it.
            CDestroyQueue::Get().Push({"Test Object", NewAligned<CCountingObject>(&releases), {}, 0});
        }
        if (frame == 3) {
            // Handed over on the last frame, as the scene hands over its meshes when it lets go: released while
            // the device it belongs to is still there.
            CDestroyQueue::Get().Push({"Device Child", NewAligned<CDeviceChildObject>(&releasesWithDevice), {}, 0});
        }
        if (frame == 3) {
            App::CServiceLocator::Get().m_platform->Quit(7);
        }
    };
    App::CApplication application;
    App::CFrameContext::Get().m_scene = &scene;  // the recording scene in place of the game's
    EXPECT_EQ(App::RunProgram(application), 7);

    const std::vector<std::string> frame = {"BeginFrame", "Update",     "LateUpdate", "PostUpdate",
                                            "Render",     "RenderLate", "EndFrame"};
    std::vector<std::string> expected = {"Create", "Init", "PostInit", "LoadTexts", "Load", "PostLoad"};
    for (int pass = 0; pass < 3; ++pass) {
        expected.insert(expected.end(), frame.begin(), frame.end());
    }
    expected.push_back("Shutdown");
    EXPECT_EQ(scene.m_log, expected);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(releasesWithDevice, 1);
    EXPECT_EQ(App::CServiceLocator::Get().m_platform, nullptr);
}

TEST_F(AppLoopTest, ProgramWithoutPlatformSkipsTheLoopAndExitsWithZero)
{
    TestSupport::EnsureArena();
    TestSupport::CTestScene scene;
    CLoopApp app;
    EXPECT_EQ(App::RunProgram(app), 0);
    EXPECT_EQ(std::count(scene.m_log.begin(), scene.m_log.end(), "Update"), 0);
    EXPECT_EQ(scene.m_log.back(), "Shutdown");
}

TEST_F(AppLoopTest, FocusLossZeroesEveryActionInTheSameFrame)
{
    TestSupport::EnsureArena();
    App::CInputSdl device;
    CInputControls& controls = CInputControls::Get();
    controls.m_device = &device;
    controls.BuildTable();
    App::ControlBindingTable table;
    table.bindings[0][4][0] = {App::kDeviceKey, 'W'};  // move forward
    table.bindings[0][15][0] = {App::kDeviceMouse, App::kMouseLeft};  // strike
    App::ApplyControlSettings(table);

    TestSupport::CFakePlatform platform;
    TestSupport::CTestScene scene;
    std::vector<float> forward;
    std::vector<float> strike;
    std::vector<bool> keyDown;
    scene.m_onUpdate = [&](int) {
        forward.push_back(controls.ActionAt(0, CInputControls::kActionMoveForward).m_primary.m_value);
        strike.push_back(controls.ActionAt(0, CInputControls::kActionStrike).m_primary.m_value);
        keyDown.push_back(device.KeyDown('W'));
    };
    CLoopApp app;
    app.m_platform = &platform;
    int32_t exitCode = 0;

    device.SetKey('W', true);
    device.SetMouseButton(App::kMouseLeft, true);
    ASSERT_TRUE(app.RunFrame(exitCode));
    platform.m_focus = false;
    ASSERT_TRUE(app.RunFrame(exitCode));
    platform.m_focus = true;
    ASSERT_TRUE(app.RunFrame(exitCode));
    device.SetKey('W', true);  // the held key's next make (its auto-repeat) brings it back
    ASSERT_TRUE(app.RunFrame(exitCode));

    EXPECT_EQ(forward, (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(strike, (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(keyDown, (std::vector<bool>{true, false, false, true}));
    controls.m_device = nullptr;
}

}  // namespace
