#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/frame_context.h"
#include "graphics/camera_data.h"
#include "graphics/vk_graphics.h"
#include "platform/service_locator.h"
#include "support/gpu_readback.h"
#include "support/gpu_world.h"
#include "support/temp_folder.h"
#include "gameinfo/game_settings.h"
#include "world/environment.h"

namespace {

using Multiverse::CEnvironment;
using TestSupport::CGpuWorld;

Math::Vector4 Cross(const Math::Vector4& a, const Math::Vector4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

Math::Vector4 Normalised(const Math::Vector4& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length, 0.0f};
}

struct Picture {
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;

    // Mean of red, green and blue over a rectangle of the picture.
    float Mean(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const
    {
        double sum = 0.0;
        for (uint32_t y = y0; y < y1; ++y) {
            for (uint32_t x = x0; x < x1; ++x) {
                const size_t i = (size_t{y} * width + x) * 4;
                sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
            }
        }
        return static_cast<float>(sum / (3.0 * (x1 - x0) * (y1 - y0)));
    }
    float Centre() const { return Mean(width / 2 - 3, height / 2 - 3, width / 2 + 3, height / 2 + 3); }
    float Whole() const { return Mean(0, 0, width, height); }
};

// The environment of a game drawn through the sky materials into game frames: the eye at the origin looks at the
// sun or the moon, so the picture shows it over the sky of that hour.
class SkyDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CGpuWorld::Get().Ready()) << "no Vulkan device or no baked package";
        CGpuWorld::Get().MakeCurrent();
        m_savedCamera = App::CFrameContext::Get().m_camera;
        App::CFrameContext::Get().m_camera = &m_camera;
        m_settings.m_viewDistance = 8;
        // The renderers upload their meshes on the frame's list, as they do in the start-up pass.
        CGpuWorld::Get().RenderFrame([this] { m_environment.Init(); });
        m_environment.Load();
        m_environment.Reset();
        m_environment.Start();
    }
    void TearDown() override
    {
        m_environment.Stop();
        CGpuWorld::Get().Backend().WaitForGpu();
        m_environment.Release();
        App::CFrameContext::Get().m_camera = m_savedCamera;
        App::CServiceLocator::Get().m_graphics = nullptr;
    }

    // The eye at the origin looking along the direction.
    void LookAlong(const Math::Vector4& direction)
    {
        const Math::Vector4 forward = Normalised(direction);
        const Math::Vector4 right = Normalised(Cross(Math::kVecUp, forward));
        const Math::Vector4 up = Cross(forward, right);
        const Math::Vector4 axes[3] = {right, up, forward};
        m_camera.m_world = Math::kMatIdentity;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const float* axis = &axes[column].x;
                m_camera.m_world.m[row][column] = axis[row];
            }
            m_camera.m_world.m[row][3] = 0.0f;
        }
        m_camera.SetProjection(static_cast<float>(CGpuWorld::kWidth) / CGpuWorld::kHeight);
        m_camera.UpdateView();
    }

    // One hour drawn looking at the body, written four times larger as build/<name>.png for a person to look at.
    Picture Draw(uint8_t hour, const CGameObject& body, const std::string& name)
    {
        Multiverse::WorldTime time;
        time.m_hour = hour;
        m_environment.Advance(time, 0.0f, 1.0f, m_settings);
        LookAlong(body.m_transform.m_forward);
        CGpuWorld& gpu = CGpuWorld::Get();
        const auto draw = [this] { m_environment.Render(); };
        gpu.RenderGameFrame(draw);
        gpu.RenderGameFrame(draw);
        Picture picture;
        picture.pixels = gpu.ReadBackBuffer(picture.width, picture.height);
        const uint32_t w = picture.width;
        const uint32_t h = picture.height;
        std::vector<uint8_t> large(size_t{w} * 4 * h * 4 * 4);
        for (uint32_t y = 0; y < h * 4; ++y) {
            for (uint32_t x = 0; x < w * 4; ++x) {
                for (uint32_t c = 0; c < 4; ++c) {
                    large[(size_t{y} * w * 4 + x) * 4 + c] = c == 3 ? 255 : picture.pixels[(size_t{y / 4} * w + x / 4) * 4 + c];
                }
            }
        }
        TestSupport::WritePng("../sky_" + name + ".png", large, w * 4, h * 4);
        return picture;
    }

    CCameraData m_camera;
    CCameraData* m_savedCamera = nullptr;
    TestSupport::CTempFolder m_folder;
    App::CGameSettings m_settings{m_folder.Wide("settings")};
    CEnvironment m_environment;
};

TEST_F(SkyDrawing, TheSunShinesAtNoonTheSkyDarkensAtDuskAndTheMoonShowsAtNight)
{
    const Multiverse::CEnvSun& sun = m_environment.m_sunMoon.m_sun;
    const Multiverse::CEnvMoon& moon = m_environment.m_sunMoon.m_moon;
    const Picture noon = Draw(12, sun, "noon");
    const Picture dusk = Draw(18, sun, "dusk");
    const Picture night = Draw(0, moon, "night");
    ASSERT_EQ(noon.pixels.size(), size_t{noon.width} * noon.height * 4);

    // The body in the middle of the picture stands out from the sky around it.
    for (const Picture* picture : {&noon, &night}) {
        EXPECT_GT(picture->Centre(), picture->Mean(0, 0, 12, 12) + 20.0f);
    }
    // The day's sky is brighter than the dusk's, which is brighter than the night's.
    EXPECT_GT(noon.Mean(0, 0, 12, 12), dusk.Mean(0, 0, 12, 12));
    EXPECT_GT(dusk.Mean(0, 0, 12, 12), night.Mean(0, 0, 12, 12));
    EXPECT_GT(noon.Whole(), night.Whole());
}

}  // namespace
