#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame_context.h"
#include "core/game_object.h"
#include "core/random.h"
#include "graphics/camera_data.h"
#include "graphics/constant_buffer.h"
#include "graphics/mat_post_filters.h"
#include "graphics/mat_post_final.h"
#include "graphics/mat_post_lighting.h"
#include "graphics/post_inputs.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_texture.h"
#include "support/gpu_readback.h"
#include "support/gpu_world.h"
#include "support/harness_scene.h"

namespace {

using TestSupport::CGpuWorld;
using TestSupport::ChunkVertex;
using TestSupport::CHarnessScene;
using TestSupport::CTestPicture;

constexpr uint32_t kW = CGpuWorld::kWidth;
constexpr uint32_t kH = CGpuWorld::kHeight;

// The chains read the pending video block given here; each test starts from the defaults.
class PostChains : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CGpuWorld::Get().Ready()) << "no Vulkan device or no baked package";
        CGpuWorld::Get().MakeCurrent();
        Graphics::SetVideoSettingsSource(&m_video);
        m_camera.SetProjection(static_cast<float>(kW) / static_cast<float>(kH));
        m_camera.UpdateView();
        m_savedCamera = App::CFrameContext::Get().m_camera;
        CGpuWorld::UseCamera(&m_camera);
        // Every test starts from the chains at the default settings with their targets made to fit them, whatever
        // the tests before it changed or left to be remade at the next frame.
        ApplySettings();
        CGpuWorld& world = CGpuWorld::Get();
        world.RenderFrame([&] {
            for (Graphics::CPostEffect* pEffect : world.m_post.m_quad.m_effects) {
                pEffect->Prepare();
            }
            for (Graphics::CPostEffect* pEffect : world.m_chaos.m_quad.m_effects) {
                pEffect->Prepare();
            }
        });
    }

    void TearDown() override
    {
        m_video = App::VideoSettings{};
        ApplySettings();
        Graphics::SetVideoSettingsSource(nullptr);
        Graphics::SetEnvironmentReader({});
        CGpuWorld::UseCamera(m_savedCamera);
        for (CTestPicture* pPicture : {&CGpuWorld::Get().m_floatPicture, &CGpuWorld::Get().m_bytePicture}) {
            pPicture->m_spots.clear();
            std::fill(std::begin(pPicture->m_background), std::end(pPicture->m_background), 0.0f);
        }
    }

    // As applying the view settings does: the GPU idle, then every effect's settings; the next Prepare (inside a
    // frame) remakes what changed.
    void ApplySettings()
    {
        CGpuWorld& world = CGpuWorld::Get();
        world.Backend().WaitForGpu();
        world.m_post.ApplySettings();
        world.m_chaos.ApplySettings();
    }

    static std::vector<float> ReadFloats(Graphics::CPostEffect& effect, uint32_t pass = 0)
    {
        CGpuWorld& world = CGpuWorld::Get();
        Graphics::CVkRenderTexture& target = *effect.TargetOf(pass);
        return world.ReadFloats(target.ColourTexture(0), target.TargetWidth(), target.TargetHeight(), 4);
    }

    static std::vector<uint8_t> ReadBytes(Graphics::CPostEffect& effect)
    {
        Graphics::CVkRenderTexture& target = *effect.TargetOf(0);
        return CGpuWorld::Get().ReadColour(target.ColourTexture(0), target.TargetWidth(), target.TargetHeight(), 4);
    }

    App::VideoSettings m_video;

    // The screen chain's grain over a mid-grey screen at the time given, read from the back buffer it draws
    // straight into; raise: sets the grain's values for the frame before the chain runs.
    std::vector<uint8_t> GrainOverGrey(float time, const std::function<void()>& raise = {})
    {
        CGpuWorld& world = CGpuWorld::Get();
        App::CGameChaos& chaos = world.m_chaos;
        Graphics::CVkRenderTexture& screen = *chaos.m_quad.m_renderTexture;
        const std::array<float, 4> savedClear = {screen.m_clearColour[0], screen.m_clearColour[1],
                                                 screen.m_clearColour[2], screen.m_clearColour[3]};
        std::fill(std::begin(screen.m_clearColour), std::end(screen.m_clearColour), 0.5f);
        App::CFrameContext::Get().m_frameClock.m_time = time;
        world.RenderFrame([&] {
            screen.BeginRender(Graphics::kClearAll, 0, nullptr);
            screen.EndRender();
            if (raise) {
                raise();
            }
            chaos.m_quad.RenderPostEffects();
            chaos.Render();
        });
        std::copy(savedClear.begin(), savedClear.end(), screen.m_clearColour);
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> backBuffer = world.ReadBackBuffer(width, height);
        EXPECT_EQ(width, kW);
        EXPECT_EQ(height, kH);
        return backBuffer;
    }
    CCameraData m_camera;
    CCameraData* m_savedCamera = nullptr;
};

TEST_F(PostChains, LightingOfAFlatGBufferFollowsTheLightAndTheEnvironmentsColours)
{
    CGpuWorld& world = CGpuWorld::Get();
    App::CGamePost& post = world.m_post;
    // Morning (the light leans toward -z), no fog: a wall facing the camera gets the ambient colour and the sun's
    // at the angle between its normal and the light.
    Graphics::SetEnvironmentReader([](Graphics::EnvironmentRecords& records) {
        records = Graphics::EnvironmentRecords{{10, 20, 0, 1}, {1, 1, 0, 0}, {0.5f, 0.4f, 0.3f, 1}, {1.0f, 0.9f, 0.8f, 1}, 9};
        return true;
    });
    const ChunkVertex wall[4] = {{{-20, -20, 5}, {0, 0, -1}, {}, {11, 0}, 0xFFFFFFFFu},
                            {{20, -20, 5}, {0, 0, -1}, {}, {11, 0}, 0xFFFFFFFFu},
                            {{20, 20, 5}, {0, 0, -1}, {}, {11, 0}, 0xFFFFFFFFu},
                            {{-20, 20, 5}, {0, 0, -1}, {}, {11, 0}, 0xFFFFFFFFu}};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    CGameObject owner;
    TestSupport::CHostMesh mesh(&owner);
    const std::vector<Graphics::ChunkVertex> packed = TestSupport::Packed(wall, 4);
    mesh.Make(Graphics::kTopologyTriangles, packed.data(), 4, sizeof(Graphics::ChunkVertex), indices, 6, 4);
    mesh.renderer.m_material = CGpuWorld::Material("world_chunk_default");
    for (int frame = 0; frame < 2; ++frame) {
        world.RenderGameFrame([&] { mesh.renderer.Draw(false); });
    }
    const std::vector<float> lit = ReadFloats(post.m_lighting);
    ASSERT_EQ(lit.size(), size_t{kW} * kH * 4);
    const float* centre = &lit[(size_t{kH / 2} * kW + kW / 2) * 4];
    // Palette texel (11, 0) of the baked palette, as 8-bit values.
    const float albedo[3] = {158 / 255.0f, 115 / 255.0f, 66 / 255.0f};
    const float ambient[3] = {0.5f, 0.4f, 0.3f};
    const float sun[3] = {1.0f, 0.9f, 0.8f};
    const float diffuse = 0.5f / std::sqrt(1.25f);  // the light (0, 1, -0.5) normalised, against the normal (0, 0, -1)
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(centre[c], albedo[c] * (ambient[c] + sun[c] * diffuse * 0.6f), 0.02f) << c;
    }
    // After noon the light leans the other way and the wall gets the ambient light alone.
    Graphics::SetEnvironmentReader([](Graphics::EnvironmentRecords& records) {
        records = Graphics::EnvironmentRecords{{10, 20, 0, 1}, {1, 1, 0, 0}, {0.5f, 0.4f, 0.3f, 1}, {1.0f, 0.9f, 0.8f, 1}, 15};
        return true;
    });
    world.RenderGameFrame([&] { mesh.renderer.Draw(false); });
    const std::vector<float> afternoon = ReadFloats(post.m_lighting);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(afternoon[(size_t{kH / 2} * kW + kW / 2) * 4 + c], albedo[c] * ambient[c], 0.02f) << c;
    }
}

// A floor meeting a wall ahead of the eye, as the world's material draws it.
struct Corner {
    Corner()
    {
        const ChunkVertex corner[8] = {
            {{-20, -2, 1}, {0, 1, 0}, {}, {11, 0}, 0xFFFFFFFFu},   {{-20, -2, 10}, {0, 1, 0}, {}, {11, 0}, 0xFFFFFFFFu},
            {{20, -2, 10}, {0, 1, 0}, {}, {11, 0}, 0xFFFFFFFFu},   {{20, -2, 1}, {0, 1, 0}, {}, {11, 0}, 0xFFFFFFFFu},
            {{-20, -2, 10}, {0, 0, -1}, {}, {11, 0}, 0xFFFFFFFFu},
            {{-20, 20, 10}, {0, 0, -1}, {}, {11, 0}, 0xFFFFFFFFu},
            {{20, 20, 10}, {0, 0, -1}, {}, {11, 0}, 0xFFFFFFFFu},
            {{20, -2, 10}, {0, 0, -1}, {}, {11, 0}, 0xFFFFFFFFu},
        };
        const uint32_t indices[12] = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
        const std::vector<Graphics::ChunkVertex> packed = TestSupport::Packed(corner, 8);
        mesh.Make(Graphics::kTopologyTriangles, packed.data(), 8, sizeof(Graphics::ChunkVertex), indices, 12, 4);
        mesh.renderer.m_material = CGpuWorld::Material("world_chunk_default");
    }
    // Two game frames, so that targets the settings remade are drawn.
    void Draw()
    {
        for (int frame = 0; frame < 2; ++frame) {
            CGpuWorld::Get().RenderGameFrame([&] { mesh.renderer.Draw(false); });
        }
    }

    CGameObject owner;
    TestSupport::CHostMesh mesh{&owner};
};

void UseFog(float fogStart, float fogEnd, float fogOn)
{
    Graphics::SetEnvironmentReader([=](Graphics::EnvironmentRecords& records) {
        records = Graphics::EnvironmentRecords{
            {fogStart, fogEnd, fogOn, 1}, {1, 1, 0, 0}, {0.5f, 0.5f, 0.5f, 1}, {1.0f, 1.0f, 1.0f, 1}, 12};
        return true;
    });
}

// The corner: the ambient occlusion darkens it, and the fog hides that darkening with the surfaces (a fogged surface
// shows the sky, and a darkened one would draw its shape there). At every setting, whether the occlusion's own
// half-size pass or the lighting draws it, the picture the final composite reads shows it.
TEST_F(PostChains, AmbientOcclusionDarkensACornerAndFadesWithTheFog)
{
    CGpuWorld& world = CGpuWorld::Get();
    App::CGamePost& post = world.m_post;
    Corner corner;
    const auto darkest = [&](float fogStart, float fogEnd, float fogOn) {
        UseFog(fogStart, fogEnd, fogOn);
        corner.Draw();
        const Graphics::CTexture* pOcclusion = post.m_lighting.OcclusionOutput();
        const std::vector<float> occlusion = world.ReadFloats(pOcclusion, pOcclusion->m_width, pOcclusion->m_height, 1);
        return occlusion.empty() ? -1.0f : *std::min_element(occlusion.begin(), occlusion.end());
    };
    for (uint8_t setting = 1; setting <= 4; ++setting) {
        SCOPED_TRACE(setting);
        m_video.m_ambientOcclusion = setting;
        ApplySettings();
        EXPECT_LT(darkest(100.0f, 200.0f, 0.0f), 0.9f);
        EXPECT_FLOAT_EQ(darkest(1.0f, 2.0f, 1.0f), 1.0f);
    }
}

// How far a surface must lie to change nothing the lighting shades: past the fog's end, and past where a neighbour's
// occlusion (1 + a tenth of its distance) and its edges (30 % deeper in view) stop reaching, while those are on;
// nowhere with the fog off, or with the half-size occlusion, which mixes far depths into near ones.
TEST_F(PostChains, SurfacesBeyondTheFogChangeNothingTheLightingShadesWhereNothingReadsTheirDepth)
{
    constexpr float kEnd = 96.0f;
    constexpr float kNowhere = std::numeric_limits<float>::infinity();
    const float fogOn[4] = {kEnd / 2.0f, kEnd, 1.0f, 1.0f};
    const float fogOff[4] = {kEnd / 2.0f, kEnd, 0.0f, 1.0f};
    const Graphics::CPostLighting& lighting = CGpuWorld::Get().m_post.m_lighting;
    for (uint8_t occlusion = 0; occlusion <= 4; ++occlusion) {
        for (uint8_t edges = 0; edges <= 1; ++edges) {
            SCOPED_TRACE(std::to_string(occlusion) + " " + std::to_string(edges));
            m_video.m_ambientOcclusion = occlusion;
            m_video.m_edgeDetection = edges;
            ApplySettings();
            EXPECT_EQ(lighting.UnseenBeyond(fogOff), kNowhere);
            const float beyond = lighting.UnseenBeyond(fogOn);
            if (occlusion == 1) {
                EXPECT_EQ(beyond, kNowhere);
                continue;
            }
            EXPECT_GT(beyond, kEnd);
            EXPECT_LT(beyond, kEnd * 1.5f);
            EXPECT_TRUE(occlusion == 0 || beyond >= kEnd * 1.1f + 1.0f);
            EXPECT_TRUE(edges == 0 || beyond >= kEnd * 1.3f);
        }
    }
}

// The lighting leaves the edges in its picture's alpha as the 8-bit value the edge pass stores: 255 away from them,
// less along the corner's crease, and 255 everywhere with the edges switched off.
TEST_F(PostChains, TheLightingLeavesTheEdgesInAlphaAsEightBitValues)
{
    App::CGamePost& post = CGpuWorld::Get().m_post;
    Corner corner;
    UseFog(100.0f, 200.0f, 0.0f);
    const auto edgeValues = [&](uint8_t edgeDetection) {
        m_video.m_edgeDetection = edgeDetection;
        ApplySettings();
        corner.Draw();
        const std::vector<float> lit = ReadFloats(post.m_lighting);
        std::vector<float> values;
        for (size_t i = 3; i < lit.size(); i += 4) {
            values.push_back(lit[i]);
        }
        return values;
    };
    const std::vector<float> on = edgeValues(1);
    ASSERT_EQ(on.size(), size_t{kW} * kH);
    EXPECT_LT(*std::min_element(on.begin(), on.end()), 200.0f);
    EXPECT_EQ(on[size_t{kH / 4} * kW + kW / 2], 255.0f);  // the middle of the wall
    for (float value : on) {
        ASSERT_EQ(value, std::round(value));
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 255.0f);
    }
    const std::vector<float> off = edgeValues(0);
    EXPECT_EQ(*std::min_element(off.begin(), off.end()), 255.0f);
}

// The lighting that works out the occlusion reads the G-buffer's depth from a 32-bit integer target of its own pass,
// drawn before it, the depth's bits in one texel; and the normals from the G-buffer's own two integer targets, each
// normal's four halves two to a word: a unit normal with w 1 where a surface was drawn, halves of 1 elsewhere. Without
// that occlusion the packing pass draws nothing, and its target shrinks.
TEST_F(PostChains, TheLightingWorkingOutTheOcclusionReadsTheGBufferPackedBitForBit)
{
    CGpuWorld& world = CGpuWorld::Get();
    App::CGamePost& post = world.m_post;
    Corner corner;
    m_video.m_ambientOcclusion = 3;
    ApplySettings();
    corner.Draw();
    Graphics::CVkRenderTexture& packing = *post.m_lighting.TargetOf(1);
    ASSERT_EQ(packing.TargetWidth(), kW);
    const std::vector<uint8_t> packed = world.ReadColour(packing.ColourTexture(0), kW, kH, 4);
    const std::vector<float> depth = world.ReadFloats(post.m_quad.m_renderTexture->DepthTarget(), kW, kH, 1);
    ASSERT_EQ(packed.size(), depth.size() * 4);
    EXPECT_LT(*std::min_element(depth.begin(), depth.end()), *std::max_element(depth.begin(), depth.end()));
    EXPECT_EQ(std::memcmp(packed.data(), depth.data(), packed.size()), 0);

    const std::vector<float> normals = world.ReadNormals(*post.m_quad.m_renderTexture, kW, kH);
    ASSERT_EQ(normals.size(), depth.size() * 4);
    size_t wrong = 0;
    const float* first = nullptr;
    bool turned = false;  // the wall's and the floor's normals both show
    for (size_t pixel = 0; pixel < depth.size(); ++pixel) {
        const float* normal = &normals[pixel * 4];
        if (depth[pixel] == 1.0f) {
            wrong += normal[0] != 1.0f || normal[1] != 1.0f || normal[2] != 1.0f || normal[3] != 1.0f ? 1 : 0;
            continue;
        }
        const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        wrong += std::abs(length - 1.0f) > 1e-3f || normal[3] != 1.0f ? 1 : 0;
        first = first != nullptr ? first : normal;
        turned = turned || std::memcmp(normal, first, 3 * sizeof(float)) != 0;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(turned);

    m_video.m_ambientOcclusion = 1;
    ApplySettings();
    corner.Draw();
    EXPECT_EQ(post.m_lighting.TargetOf(1)->TargetWidth(), 4u);
}

// Which effects draw a full-size picture of their own: the lighting works out the edges and the full-size occlusion
// itself, and with no glow to add, the composite lights the picture itself wherever its occlusion needs no pixel's
// neighbours. The effects whose work another pass took over draw nothing, and their targets shrink. The picture is
// lit by the material for the occlusion setting, without the edges where they are off.
TEST_F(PostChains, EffectsWhosePicturesAnotherPassDrawsKeepNoTargetOfTheirOwn)
{
    CGpuWorld& world = CGpuWorld::Get();
    App::CGamePost& post = world.m_post;
    const struct {
        uint8_t ambientOcclusion;
        uint8_t edgeDetection;
        uint8_t bloom;
        uint32_t occlusionWidth;
        uint32_t lightingWidth;
        bool lightingWritesOcclusion;
        const char* lightingMaterial;
    } cases[] = {
        {3, 1, 3, 4, kW, true, "post_lighting_ssao_step2"},  // the defaults
        {3, 0, 3, 4, kW, true, "post_lighting_ssao_step2_edgeless"},
        {1, 1, 3, kW / 2, kW, false, "post_lighting"},  // the half-size occlusion draws its own pass
        {0, 0, 0, 4, 4, false, "post_lighting_final_edgeless"},  // the composite lights the picture itself
        {1, 1, 0, kW / 2, 4, false, "post_lighting_ssao_map_final"},  // ... reading the half-size occlusion
        {4, 1, 0, 4, kW, true, "post_lighting_ssao_step3"},  // the full-size occlusion blends neighbouring pixels
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.ambientOcclusion} << " " << int{c.edgeDetection} << " "
                                        << int{c.bloom});
        m_video.m_ambientOcclusion = c.ambientOcclusion;
        m_video.m_edgeDetection = c.edgeDetection;
        m_video.m_bloom = c.bloom;
        ApplySettings();
        world.RenderGameFrame({});
        EXPECT_EQ(post.m_ssao.TargetOf(0)->TargetWidth(), c.occlusionWidth);
        EXPECT_EQ(post.m_edgeDetect.TargetOf(0)->TargetWidth(), 4u);
        EXPECT_EQ(post.m_lighting.TargetOf(0)->TargetWidth(), c.lightingWidth);
        EXPECT_EQ(post.m_lighting.OcclusionOutput() == post.m_lighting.TargetOf(0)->Target(1),
                  c.lightingWritesOcclusion);
        const Graphics::CMaterial* pLit = post.m_lighting.m_passes[0].material;
        if (post.m_lighting.m_merged != 0) {
            pLit = post.m_lighting.FinishingMaterial();
        }
        EXPECT_EQ(pLit, CGpuWorld::Material(c.lightingMaterial));
    }
}

TEST_F(PostChains, TheFinalCompositeAndTheToneMapTurnAConstantPictureIntoItsDisplayValue)
{
    CGpuWorld& world = CGpuWorld::Get();
    App::CGamePost& post = world.m_post;
    // Occlusion and edges off: the occlusion's target holds its clear colour, which changes nothing, and the picture
    // (in the lighting's place) carries the edge value 255 in alpha. The bloom stays on, so the composite reads the
    // picture, but nothing in it reaches its threshold of 1: the glow adds nothing.
    m_video.m_bloom = 1;
    m_video.m_ambientOcclusion = 0;
    m_video.m_edgeDetection = 0;
    ApplySettings();
    CTestPicture& picture = world.m_floatPicture;
    const float hdr[3] = {0.25f, 1.0f, 0.6f};
    std::copy(hdr, hdr + 3, picture.m_background);
    picture.m_background[3] = 255.0f;
    world.RenderFrame([&] {
        picture.Render(nullptr, nullptr);
        for (Graphics::CPostEffect* pEffect : post.m_quad.m_effects) {
            pEffect->Prepare();
        }
        post.m_bloom.Render(&picture, nullptr);
        post.m_ssao.Render(&picture, post.m_quad.m_renderTexture);
        post.m_edgeDetect.Render(&picture, post.m_quad.m_renderTexture);
        post.m_final.Render(&picture, nullptr);
        // The composite tone-maps its own picture: the tone map has nothing left to draw.
        EXPECT_FALSE(post.m_toneMap.Render(&post.m_final, nullptr));
    });
    const std::vector<uint8_t> display = ReadBytes(post.m_final);
    ASSERT_EQ(display.size(), size_t{kW} * kH * 4);
    // Reinhard on the luminance, then the display's gamma; the luma of the result in alpha.
    const float luminance = 0.2126f * hdr[0] + 0.7152f * hdr[1] + 0.0722f * hdr[2];
    float expected[3];
    for (int c = 0; c < 3; ++c) {
        expected[c] = std::pow(std::min(hdr[c] / (1.0f + luminance), 1.0f), 1.0f / 2.2f);
    }
    const float luma = 0.2126f * expected[0] + 0.7152f * expected[1] + 0.0722f * expected[2];
    for (uint32_t pixel : {0u, kW * kH / 2 + kW / 3, kW * kH - 1}) {
        for (int c = 0; c < 3; ++c) {
            // The RGBM store and the dither together stay within a few steps.
            EXPECT_NEAR(display[pixel * 4 + c] / 255.0f, expected[c], 4.0f / 255) << pixel << " " << c;
        }
        EXPECT_NEAR(display[pixel * 4 + 3] / 255.0f, luma, 4.0f / 255);
    }
}

TEST_F(PostChains, BloomSpreadsABrightPixelAndLeavesADarkFrameDark)
{
    CGpuWorld& world = CGpuWorld::Get();
    Graphics::CPostBloom& bloom = world.m_post.m_bloom;
    m_video.m_bloom = 4;
    ApplySettings();
    CTestPicture& picture = world.m_floatPicture;
    auto run = [&] {
        world.RenderFrame([&] {
            picture.Render(nullptr, nullptr);
            bloom.Prepare();
            bloom.Render(&picture, nullptr);
        });
        return ReadFloats(bloom);
    };
    const std::vector<float> dark = run();
    // The glow lies at the first level's size; the composite reads it at the window's.
    const uint32_t width = bloom.TargetOf(0)->TargetWidth();
    const uint32_t height = bloom.TargetOf(0)->TargetHeight();
    ASSERT_EQ(dark.size(), size_t{width} * height * 4);
    EXPECT_EQ(*std::max_element(dark.begin(), dark.end()), 0.0f);

    picture.m_spots = {{{kW / 2, kH / 2, 2, 2}, {60.0f, 60.0f, 60.0f, 1.0f}}};
    const std::vector<float> glow = run();
    auto red = [&](uint32_t x, uint32_t y) { return glow[(size_t{y * height / kH} * width + x * width / kW) * 4]; };
    EXPECT_GT(red(kW / 2, kH / 2), 0.0f);
    // The glow reaches well past the spot and falls off with distance; on a frame this small the deepest levels
    // still lend the far corner a little of it.
    EXPECT_GT(red(kW / 2 + 8, kH / 2), 0.0f);
    EXPECT_GT(red(kW / 2, kH / 2), red(kW / 2 + 8, kH / 2));
    EXPECT_GT(red(kW / 2 + 8, kH / 2), red(kW / 2 + 24, kH / 2));
    EXPECT_LT(red(2, 2), 0.25f * red(kW / 2, kH / 2));
}

// The bloom over the game's lighting. In a frame where nothing the lighting draws shines above the bloom's threshold
// the bloom's draws are skipped, and the glow is still exactly the zeros they would have made there, not what an
// earlier frame left; once something shines again, so does the glow, as before. Both kinds of lighting material the
// bloom reads: without the occlusion and with it worked out in the pass.
TEST_F(PostChains, TheBloomOverTheLightingGlowsOnlyInFramesWithSomethingAboveItsThreshold)
{
    CGpuWorld& world = CGpuWorld::Get();
    Graphics::CPostBloom& bloom = world.m_post.m_bloom;
    Corner corner;
    const auto glowUnder = [&](float ambient) {
        Graphics::SetEnvironmentReader([=](Graphics::EnvironmentRecords& records) {
            records = Graphics::EnvironmentRecords{
                {100, 200, 0, 1}, {1, 1, 0, 0}, {ambient, ambient, ambient, 1}, {1.0f, 1.0f, 1.0f, 1}, 12};
            return true;
        });
        corner.Draw();
        return ReadFloats(bloom);
    };
    const auto brightest = [](const std::vector<float>& glow) {
        float most = 0.0f;
        for (size_t i = 0; i < glow.size(); i += 4) {
            most = std::max({most, glow[i], glow[i + 1], glow[i + 2]});
        }
        return most;
    };
    for (uint8_t occlusion : {uint8_t{0}, uint8_t{3}}) {
        SCOPED_TRACE(static_cast<int>(occlusion));
        m_video.m_ambientOcclusion = occlusion;
        m_video.m_bloom = 3;
        ApplySettings();
        const std::vector<float> glow = glowUnder(4.0f);
        ASSERT_FALSE(glow.empty());
        EXPECT_GT(brightest(glow), 0.1f);
        const std::vector<float> dim = glowUnder(0.5f);
        ASSERT_EQ(dim.size(), glow.size());
        EXPECT_EQ(brightest(dim), 0.0f);
        EXPECT_GE(*std::min_element(dim.begin(), dim.end()), 0.0f);
        EXPECT_EQ(glowUnder(4.0f), glow);
    }
}

// In a frame without glow the composite draws its glowless twin, which must store the very picture the lighting
// finishes by itself when the bloom is off; in a frame with glow it must still add the glow.
TEST_F(PostChains, TheFinalCompositeAddsTheGlowOnlyInFramesThatHaveOne)
{
    CGpuWorld& world = CGpuWorld::Get();
    Corner corner;
    const auto finalUnder = [&](float ambient, uint8_t bloom) {
        Graphics::SetEnvironmentReader([=](Graphics::EnvironmentRecords& records) {
            records = Graphics::EnvironmentRecords{
                {100, 200, 0, 1}, {1, 1, 0, 0}, {ambient, ambient, ambient, 1}, {1.0f, 1.0f, 1.0f, 1}, 12};
            return true;
        });
        m_video.m_bloom = bloom;
        ApplySettings();
        Math::SeedThreadRandom(7);
        corner.Draw();
        return ReadBytes(world.m_post.m_final);
    };
    const auto sum = [](const std::vector<uint8_t>& bytes) { return std::accumulate(bytes.begin(), bytes.end(), 0ull); };
    m_video.m_ambientOcclusion = 0;
    const std::vector<uint8_t> dim = finalUnder(0.5f, 3);
    ASSERT_FALSE(dim.empty());
    EXPECT_EQ(dim, finalUnder(0.5f, 0));
    const std::vector<uint8_t> glowing = finalUnder(4.0f, 3);
    const std::vector<uint8_t> unlit = finalUnder(4.0f, 0);
    ASSERT_EQ(glowing.size(), unlit.size());
    EXPECT_GT(sum(glowing), sum(unlit));
}

// The bloom as the eleven steps it is defined by, one pass each: the bright pass into pass 0 at the bright size, the
// levels down and up the pyramid, the last level combined into pass 2 and copied into pass 0 with the final weight.
// The bloom itself merges steps; this is what it must still draw.
// Its targets are the GPU world's spare ones, remade to the bloom's sizes (inside a frame).
class CElevenStepBloom final : public Graphics::CPostEffect {
public:
    explicit CElevenStepBloom(const Graphics::CPostBloom& bloom)
        : CPostEffect(Graphics::CPostBloom::kPassCount), m_bloom(bloom)
    {
        m_targets = CGpuWorld::Get().m_spareTargets.m_targets;
        m_name = "eleven-step bloom";
        for (uint32_t pass = 0; pass < m_passCount; ++pass) {
            std::fill(std::begin(m_passes[pass].clearColour), std::end(m_passes[pass].clearColour), 0.0f);
            m_passes[pass].shift = bloom.m_passes[pass].shift;
            m_passes[pass].enabled = bloom.m_passes[pass].enabled;
        }
        // Level 1, a down-sample only, is drawn into pass 2 (the bloom itself may not store it).
        m_passes[0].shift = bloom.m_brightShift;
        m_passes[2].enabled = 1;
        for (uint32_t pass = 0; pass < m_passCount; ++pass) {
            RecreatePass(pass);
        }
    }

    bool Render(Graphics::CPostEffect* pPrevious, Graphics::CRenderTexture* /*pSource*/) override
    {
        using Graphics::CPostBloom;
        Draw(0, pPrevious->Output(), CGpuWorld::Material("post_bloom"), true);
        uint32_t source = 0;
        for (uint32_t k = 1; k <= CPostBloom::kLevels && m_passes[2 * k].enabled != 0; ++k) {
            m_bloom.m_downSample->m_scale = Scale(2 * k);
            Draw(2 * k, OutputOf(source), m_bloom.m_downSample, true);
            source = 2 * k;
            if (m_passes[2 * k - 1].enabled != 0) {
                Blur(k);
            }
        }
        float weight = m_bloom.m_baseWeight - static_cast<float>(m_bloom.m_level) * m_bloom.m_weightStep;
        for (uint32_t j = 2 * (CPostBloom::kLevels - 1); j >= 2; j -= 2) {
            *m_bloom.m_combine->m_weight = weight;
            weight += m_bloom.m_weightStep;
            if (j < source) {
                Draw(j, OutputOf(source), m_bloom.m_combine, j == 2);
                if (m_passes[j - 1].enabled != 0) {
                    Blur(j / 2);
                }
                source = j;
            }
        }
        *m_bloom.m_combine->m_weight = m_bloom.m_finalWeight;
        Draw(0, OutputOf(source), m_bloom.m_combine, true);
        *m_bloom.m_combine->m_weight = 1.0f;
        return false;
    }

private:
    uint32_t Scale(uint32_t pass) const { return 1u << m_passes[pass].shift; }

    void Draw(uint32_t pass, Graphics::CTexture* pSource, Graphics::CMaterial* pMaterial, bool clear)
    {
        m_passes[pass].material = pMaterial;
        pMaterial->SetTexture(0, pSource);
        DrawPass(pass, clear);
    }

    void Blur(uint32_t level)
    {
        m_bloom.m_horizontalBlur->m_scale = Scale(2 * level - 1);
        Draw(2 * level - 1, OutputOf(2 * level), m_bloom.m_horizontalBlur, true);
        m_bloom.m_verticalBlur->m_scale = Scale(2 * level);
        Draw(2 * level, OutputOf(2 * level - 1), m_bloom.m_verticalBlur, true);
    }

    const Graphics::CPostBloom& m_bloom;
};

// A float picture as the final composite reads it through its filtering sampler at each pixel of a window.
std::vector<float> AsTheCompositeReadsIt(const std::vector<float>& picture, uint32_t width, uint32_t height,
                                         uint32_t windowWidth, uint32_t windowHeight)
{
    std::vector<float> read(size_t{windowWidth} * windowHeight * 3);
    auto texel = [&](int x, int y, int c) {
        x = std::clamp(x, 0, static_cast<int>(width) - 1);
        y = std::clamp(y, 0, static_cast<int>(height) - 1);
        return picture[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)];
    };
    for (uint32_t y = 0; y < windowHeight; ++y) {
        for (uint32_t x = 0; x < windowWidth; ++x) {
            const float u =
                (static_cast<float>(x) + 0.5f) / static_cast<float>(windowWidth) * static_cast<float>(width) - 0.5f;
            const float v =
                (static_cast<float>(y) + 0.5f) / static_cast<float>(windowHeight) * static_cast<float>(height) - 0.5f;
            const int x0 = static_cast<int>(std::floor(u));
            const int y0 = static_cast<int>(std::floor(v));
            const float fx = u - static_cast<float>(x0);
            const float fy = v - static_cast<float>(y0);
            for (int c = 0; c < 3; ++c) {
                const float top = texel(x0, y0, c) * (1.0f - fx) + texel(x0 + 1, y0, c) * fx;
                const float bottom = texel(x0, y0 + 1, c) * (1.0f - fx) + texel(x0 + 1, y0 + 1, c) * fx;
                read[(size_t{y} * windowWidth + x) * 3 + static_cast<size_t>(c)] = top * (1.0f - fy) + bottom * fy;
            }
        }
    }
    return read;
}

// Bright spots of several strengths, some against the edges, through the bloom at every setting and at the fixed
// one the item icons use, there also in an icon's 64 x 64 (where the small levels merge more of their steps): the
// composite reads the same glow from the merged steps as from the eleven.
TEST_F(PostChains, TheBloomsMergedStepsDrawTheGlowOfItsElevenSteps)
{
    CGpuWorld& world = CGpuWorld::Get();
    Graphics::CPostBloom& bloom = world.m_post.m_bloom;
    CTestPicture& picture = world.m_floatPicture;
    picture.m_background[0] = 0.9f;
    picture.m_background[1] = 0.5f;
    picture.m_background[2] = 0.2f;
    constexpr int kFixed = 5;
    const struct {
        int setting;
        uint32_t width;
        uint32_t height;
    } cases[] = {{1, kW, kH}, {2, kW, kH}, {3, kW, kH}, {4, kW, kH}, {kFixed, kW, kH}, {kFixed, 64, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << " in " << c.width << " x " << c.height);
        if (c.width != world.Backend().BackBufferExtent().width ||
            c.height != world.Backend().BackBufferExtent().height) {
            world.Resize(c.width, c.height);
        }
        const auto w = static_cast<int32_t>(c.width);
        const auto h = static_cast<int32_t>(c.height);
        // Large enough for the smallest bright pass (an eighth of the window) to see each of them.
        picture.m_spots = {{{w / 2, h / 2, 9, 9}, {60.0f, 30.0f, 10.0f, 1.0f}},
                           {{0, 0, 13, 21}, {8.0f, 2.0f, 1.5f, 1.0f}},
                           {{w - 17, h / 3, 17, 11}, {1.5f, 20.0f, 3.0f, 1.0f}},
                           {{w / 5, h - 10, 40, 10}, {4.0f, 4.0f, 40.0f, 1.0f}}};
        m_video.m_bloom = static_cast<uint8_t>(c.setting == kFixed ? 3 : c.setting);
        ApplySettings();
        if (c.setting == kFixed) {
            bloom.ApplyFixedSettings();
            world.m_post.m_quad.SettleTargets();
        }
        world.RenderFrame([&] {
            CElevenStepBloom reference(bloom);
            picture.Render(nullptr, nullptr);
            bloom.Prepare();
            bloom.Render(&picture, nullptr);
            reference.Render(&picture, nullptr);
        });
        const Graphics::CVkRenderTexture& merged = *bloom.TargetOf(0);
        const Graphics::CVkRenderTexture& eleven = *world.m_spareTargets.TargetOf(0);
        const std::vector<float> expected = AsTheCompositeReadsIt(
            ReadFloats(world.m_spareTargets), eleven.TargetWidth(), eleven.TargetHeight(), c.width, c.height);
        const std::vector<float> glow =
            AsTheCompositeReadsIt(ReadFloats(bloom), merged.TargetWidth(), merged.TargetHeight(), c.width, c.height);
        const float brightest = *std::max_element(expected.begin(), expected.end());
        ASSERT_GT(brightest, 0.1f);
        size_t worst = 0;
        for (size_t i = 0; i < glow.size(); ++i) {
            if (std::abs(glow[i] - expected[i]) > std::abs(glow[worst] - expected[worst])) {
                worst = i;
            }
        }
        // The targets keep half floats, and the eleven steps round more often than the merged ones.
        EXPECT_NEAR(glow[worst], expected[worst], 3e-3f * brightest)
            << "pixel " << worst / 3 << " channel " << worst % 3;
    }
    world.Resize(kW, kH);
}

// Bloom switched off holds none of its full-window targets: each shrinks to the smallest size at the next frame and
// grows back when bloom is switched on again.
TEST_F(PostChains, TheTargetsOfASwitchedOffEffectShrinkAndGrowBackWhenItIsSwitchedOn)
{
    CGpuWorld& world = CGpuWorld::Get();
    Graphics::CPostBloom& bloom = world.m_post.m_bloom;
    auto sizes = [&](uint32_t bloomSetting) {
        m_video.m_bloom = static_cast<uint8_t>(bloomSetting);
        ApplySettings();
        world.RenderFrame([&] { bloom.Prepare(); });
        std::vector<uint32_t> widths;
        for (uint32_t pass = 0; pass < bloom.m_passCount; ++pass) {
            widths.push_back(bloom.TargetOf(pass)->TargetWidth());
        }
        return widths;
    };
    const std::vector<uint32_t> on = sizes(4);
    EXPECT_EQ(on[0], kW >> bloom.m_passes[0].shift);
    EXPECT_EQ(sizes(0), std::vector<uint32_t>(bloom.m_passCount, 4u));
    EXPECT_EQ(sizes(4), on);
}

TEST_F(PostChains, AntiAliasingSoftensAHardDiagonalEdge)
{
    CGpuWorld& world = CGpuWorld::Get();
    Graphics::CPostAA& antiAliasing = world.m_post.m_antiAliasing;
    CTestPicture& picture = world.m_bytePicture;
    // A staircase: every row lit from the left up to the diagonal, luma in alpha as the tone map stores it.
    for (int32_t y = 0; y < static_cast<int32_t>(kH); ++y) {
        picture.m_spots.push_back({{0, y, y + 20, 1}, {1, 1, 1, 1}});
    }
    auto litValues = [](const std::vector<uint8_t>& rgba) {
        uint32_t between = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            between += rgba[i] > 20 && rgba[i] < 235 ? 1 : 0;
        }
        return between;
    };
    world.RenderFrame([&] { picture.Render(nullptr, nullptr); });
    EXPECT_EQ(litValues(ReadBytes(picture)), 0u);
    world.RenderFrame([&] {
        picture.Render(nullptr, nullptr);
        // In the game the anti-aliasing draws straight into the screen; here it keeps its picture to be read.
        antiAliasing.SettleIdleTargets(false);
        antiAliasing.Prepare();
        antiAliasing.Render(&picture, nullptr);
    });
    const std::vector<uint8_t> smooth = ReadBytes(antiAliasing);
    ASSERT_EQ(smooth.size(), size_t{kW} * kH * 4);
    EXPECT_GT(litValues(smooth), kH / 2);
    // Away from the edge the picture is untouched.
    EXPECT_EQ(smooth[(size_t{40} * kW + 2) * 4], 255);
    EXPECT_EQ(smooth[(size_t{10} * kW + 150) * 4], 0);
}

TEST_F(PostChains, GrainMovesWithTimeAndStaysWithinItsStrength)
{
    const std::vector<uint8_t> first = GrainOverGrey(1.0f);
    const std::vector<uint8_t> second = GrainOverGrey(2.5f);
    ASSERT_EQ(first.size(), size_t{kW} * kH * 4);
    EXPECT_NE(first, second);
    // Mid-grey, moved by at most half the strength of 0.04 either way (plus a step of rounding).
    for (const std::vector<uint8_t>* pImage : {&first, &second}) {
        for (size_t i = 0; i < pImage->size(); i += 4) {
            ASSERT_NEAR((*pImage)[i], 128, 0.02 * 255 + 1.5) << i;
        }
    }
}

// Frames at the neutral values draw only the grain; a picture value or an extra strength moved off them still acts,
// and back at them the frame is the neutral one again.
TEST_F(PostChains, GrainPictureValuesAndExtraStrengthsActOnlyOffTheirNeutralValues)
{
    Graphics::CPostGrain& grain = CGpuWorld::Get().m_chaos.m_grain;
    const std::vector<uint8_t> neutral = GrainOverGrey(1.0f);
    const std::vector<uint8_t> darkened = GrainOverGrey(1.0f, [&] { grain.m_grain[1] = 1.0f; });
    // Brightened last: the material keeps the grain values of the last frame it drew, and this frame's are the
    // starting ones that the tests after this one find there.
    m_video.m_screen[1] = 1.5f;  // brightness
    const std::vector<uint8_t> brighter = GrainOverGrey(1.0f);
    m_video.m_screen[1] = 1.0f;
    ASSERT_EQ(neutral.size(), size_t{kW} * kH * 4);
    ASSERT_EQ(brighter.size(), neutral.size());
    ASSERT_EQ(darkened.size(), neutral.size());
    const size_t centre = (size_t{kH / 2} * kW + kW / 2) * 4;
    EXPECT_GT(brighter[centre], neutral[centre] + 40);
    // The edge darkening leaves the centre and blackens the corners.
    EXPECT_NEAR(darkened[centre], neutral[centre], 1);
    EXPECT_LT(darkened[0], 20);
    EXPECT_EQ(GrainOverGrey(1.0f), neutral);
}

TEST_F(PostChains, AResizeRemakesFittedTargetsInTheirSlotsAndTellsTheMaterials)
{
    CGpuWorld& world = CGpuWorld::Get();
    struct Target {
        Graphics::CVkRenderTexture* pTarget;
        uint32_t shift;
        uint32_t slot;
    };
    std::vector<Target> targets;
    for (Graphics::CPostEffect* pEffect : world.m_post.m_quad.m_effects) {
        for (uint32_t pass = 0; pass < pEffect->m_passCount; ++pass) {
            Graphics::CVkRenderTexture* pTarget = pEffect->TargetOf(pass);
            targets.push_back({pTarget, pTarget->m_downscaleShift, pTarget->ColourTexture(0)->m_slot});
        }
    }
    Graphics::CVkRenderTexture* pGrain = world.m_chaos.m_grain.TargetOf(0);
    targets.push_back({pGrain, pGrain->m_downscaleShift, pGrain->ColourTexture(0)->m_slot});
    Graphics::CVkRenderTexture* pGBuffer = world.m_post.m_quad.m_renderTexture;
    const uint32_t depthSlot = pGBuffer->DepthTexture()->m_slot;

    world.Resize(200, 120);
    for (const Target& target : targets) {
        EXPECT_EQ(target.pTarget->ColourTexture(0)->m_slot, target.slot);
        EXPECT_EQ(target.pTarget->TargetWidth(), Graphics::TargetSide(200u, target.shift));
        EXPECT_EQ(target.pTarget->TargetHeight(), Graphics::TargetSide(120u, target.shift));
    }
    EXPECT_EQ(pGBuffer->TargetWidth(), 200u);
    EXPECT_EQ(pGBuffer->DepthTexture()->m_slot, depthSlot);
    // Fixed-size targets keep their size.
    EXPECT_EQ(world.m_gbuffer->TargetWidth(), 32u);
    // The materials that follow the viewport carry its new size before the next frame.
    auto floatAt = [](std::string_view material, uint32_t buffer, uint32_t offset) {
        float value = 0.0f;
        const auto* pData =
            static_cast<const uint8_t*>(CGpuWorld::Material(material)->m_constantBuffers[buffer]->GetData());
        std::memcpy(&value, pData + offset, sizeof(value));
        return value;
    };
    EXPECT_FLOAT_EQ(floatAt("ui_sprite", 0, 0), 2.0f / 200);
    EXPECT_FLOAT_EQ(floatAt("ui_default_text_default", 0, 4), 2.0f / 120);
    EXPECT_FLOAT_EQ(floatAt("post_ssao_step2", 1, 40), 200.0f);
    EXPECT_FLOAT_EQ(floatAt("post_ssao_step2", 1, 44), 120.0f);
    EXPECT_FLOAT_EQ(floatAt("post_edge_detect", 0, 0), 1.0f / 200);
    EXPECT_FLOAT_EQ(floatAt("source_signal", 1, 16), 1.0f / 200);
    EXPECT_FLOAT_EQ(floatAt("block_break_backface", 1, 4), 1.0f / 120);

    world.Resize(kW, kH);
    for (const Target& target : targets) {
        EXPECT_EQ(target.pTarget->ColourTexture(0)->m_slot, target.slot);
        EXPECT_EQ(target.pTarget->TargetWidth(), Graphics::TargetSide(kW, target.shift));
    }
}

TEST_F(PostChains, TheHarnessSceneShowsLitToneMappedCubesUnderASky)
{
    CGpuWorld& world = CGpuWorld::Get();
    world.Resize(640, 360);
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
    {
        CHarnessScene scene(world);
        for (int frame = 0; frame < 3; ++frame) {
            scene.RenderFrame();
        }
        rgba = world.ReadBackBuffer(width, height);
    }
    world.Resize(kW, kH);
    ASSERT_EQ(width, 640u);
    ASSERT_EQ(height, 360u);
    ASSERT_TRUE(TestSupport::WritePng(std::string(ORRIVANE_RESOURCES_DIR) + "/../harness_scene.png", rgba, width,
                                      height));
    auto at = [&](uint32_t x, uint32_t y) { return &rgba[(size_t{y} * width + x) * 4]; };
    // The top rows are sky: blue above red.
    EXPECT_GT(at(320, 5)[2], at(320, 5)[0]);
    // The floor below the middle is lit grass: green leads and nothing is black or blown out.
    const uint8_t* grass = at(320, 300);
    EXPECT_GT(grass[1], grass[0]);
    EXPECT_GT(grass[1], 40);
    EXPECT_LT(grass[1], 250);
}

}  // namespace
