/*
 * Draws real frames on a Vulkan device without a window and compares the pixels read back with
 * values worked out by hand. One Scene of shaders, textures, targets and meshes is built for the
 * whole suite, since compiling and uploading is slow, so tests share its state and must put back
 * what they change. A typical test records its draws in a callback given to RenderBackBuffer,
 * checks the backend's bookkeeping inside that callback, and reads the finished images after it
 * returns. A replacement vkCmdPipelineBarrier2 watches for barriers recorded inside a pass.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/panel.h"
#include "platform/service_locator.h"
#include "core/hash_name.h"
#include "core/linear_arena.h"
#include "core/utf.h"
#include "graphics/dds_file.h"
#include "graphics/mesh_data.h"
#include "graphics/shader_deferred_quad.h"
#include "graphics/shader_screen_quad.h"
#include "graphics/shader_ui_sprite.h"
#include "graphics/shader_ui_text.h"
#include "graphics/vk_constant_buffer.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_mesh_renderer.h"
#include "graphics/vk_raster_hand_off.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_resource_hooks.h"
#include "graphics/vk_shader.h"
#include "graphics/vk_texture.h"
#include "graphics/vk_uniform_ring.h"
#include "resources/resource_pack.h"
#include "support/gpu_readback.h"
#include "support/temp_folder.h"

namespace {

// The backend whose passes the barrier watch below looks at, and how many barriers it saw recorded inside one.
Graphics::CVkGraphics* s_watchedBackend = nullptr;
// Counts only while s_watchedBackend is set. The test that uses it clears the counter first and
// unsets the pointer afterwards, so the barriers of other tests do not add to it.
int s_barriersInsidePass = 0;

}  // namespace

// Every barrier the backend records reaches the driver through here: the device forbids one inside a
// dynamic-rendering pass, which lavapipe does not check.
extern "C" VKAPI_ATTR void VKAPI_CALL vkCmdPipelineBarrier2(VkCommandBuffer list, const VkDependencyInfo* pInfo)
{
    // This definition hides the Vulkan library's function of the same name, and RTLD_NEXT finds
    // the one behind it. A plain call by name would come straight back here without end. The
    // static keeps the lookup to one.
    static const auto next = reinterpret_cast<PFN_vkCmdPipelineBarrier2>(dlsym(RTLD_NEXT, "vkCmdPipelineBarrier2"));
    if (s_watchedBackend != nullptr && s_watchedBackend->IsRendering()) {
        ++s_barriersInsidePass;
    }
    next(list, pInfo);
}

namespace {

using TestSupport::ReadFloatImage;
using TestSupport::ReadImage;

constexpr uint32_t kBackSize = 32;
// kPaletteTexture is built from this string during static initialisation, which runs in order of
// definition within a source file, so this line has to stay above it.
const std::string kResources = ORRIVANE_RESOURCES_DIR;
const std::string kPaletteTexture = kResources + "/Textures/Universe/World/palette_albedo.DDS";

// Everything the draws use, made in one resource pass as the game does.
struct Scene {
    Graphics::CShaderScreenQuad texturedQuad;
    Graphics::CShaderScreenQuad colouredQuad;
    Graphics::CShaderDeferredQuad deferredQuad;
    Graphics::CShaderUISprite maskSprite;
    Graphics::CShaderUISprite clippedSprite;
    // The order is relied on: tests take variants[0] as the instanced, untextured sprite, so new
    // variants belong after it.
    std::vector<std::unique_ptr<Graphics::CShaderInstance>> variants;
    Graphics::CVkTexture palette;
    Graphics::CVkTexture broken;
    // The render targets come from CVkRenderTexture::Allocate and are given back with Release in
    // the teardown. Deleting the Scene does not touch what these pointers refer to.
    Graphics::CVkRenderTexture* threeTargets = nullptr;
    Graphics::CVkRenderTexture* stencilTarget = nullptr;
    Graphics::CVkConstantBuffer spriteFrame;
    Graphics::CVkConstantBuffer spriteConstants;
    Graphics::CVkConstantBuffer quadColour;
    // The constant buffers hold pointers to these three arrays, so the Scene must stay at one
    // address while they are in use. Writing to spriteData or colourData and binding again is how
    // a test changes a draw's constants.
    float frameData[64] = {};
    float spriteData[12] = {};
    float colourData[4] = {0.25f, 0.5f, 1.0f, 1.0f};
    Graphics::CMeshData quadMesh;
    Graphics::CVkMeshRenderer quadRenderer;
    // Indexed corners with per-instance records in two alternating mapped buffers.
    Graphics::CMeshData spriteMesh;
    Graphics::CVkMeshRenderer spriteRenderer;
    Graphics::CMeshData wideIndexMesh;
    Graphics::CVkMeshRenderer wideIndexRenderer;
    Graphics::CVkRenderTexture* fitTarget = nullptr;
};

// The suite's device and Scene are static and live from the first test to the last. Setting up is
// split in three: MakeScene describes and creates, ViewScene makes things usable by draws, and
// SetUp reports whatever was missing before a test body can touch it.
class VkDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The arena is process-wide, so it is created only if nothing has done so yet. 64u << 20
        // is 64 MiB.
        if (CLinearArena::Get().m_block == nullptr) {
            CLinearArena::Get().Create(64u << 20);
        }
        s_folder = new TestSupport::CTempFolder();
        s_backend = new Graphics::CVkGraphics();
        s_backend->CreateDevice();
        s_backend->CreateOffscreenSwapChain(kBackSize, kBackSize);
        App::CServiceLocator::Get().m_graphics = s_backend;
        s_packLoaded = Resources::CResourcePack::Get().LoadIndex((kResources + "/Packages/pack.vxp").c_str());
        // Returning early leaves s_scene null. No failure is raised here; SetUp checks the same
        // conditions and gives the reason in each test.
        if (!s_backend->HasDevice() || !s_packLoaded) {
            return;
        }
        s_scene = new Scene();
        // MakeScene runs inside the backend's resource pass, and ViewScene follows once
        // CreateResources has returned. Both work on the same Scene, so an object added to one
        // usually needs its line in the other.
        s_backend->CreateResources([] { MakeScene(*s_scene); });
        ViewScene(*s_scene);
    }

    // Fields are filled in before the Create or Init call of their object, because those calls
    // read the description. The mesh contents are the exception: Init comes first, since it
    // provides the memory the corners and indices are copied into.
    static void MakeScene(Scene& scene)
    {
        scene.texturedQuad.SetDefines({{"TEXTURED", ""}});
        scene.colouredQuad.SetDefines({{"COLORED", ""}});
        scene.deferredQuad.m_textureCount = 1;
        scene.maskSprite.m_stencilMaskPass = 1;
        scene.clippedSprite.m_stencilTest = 1;
        // Create is called through the base class after the defines, texture count and stencil
        // settings are in place, so each instance is built with its own variant.
        for (Graphics::CShaderInstance* instance : std::initializer_list<Graphics::CShaderInstance*>{
                 &scene.texturedQuad, &scene.colouredQuad, &scene.deferredQuad, &scene.maskSprite,
                 &scene.clippedSprite}) {
            instance->Create();
        }
        // Every other variant of the engine's instances compiles and gets its pipeline.
        const std::vector<std::vector<std::pair<std::string, std::string>>> spriteDefines = {
            {{"INSTANCED", ""}}, {{"TEXTURED", ""}}, {{"INSTANCED", ""}, {"TEXTURED", ""}}};
        for (const auto& defines : spriteDefines) {
            auto sprite = std::make_unique<Graphics::CShaderUISprite>();
            sprite->SetDefines(defines);
            scene.variants.push_back(std::move(sprite));
        }
        for (const char* define : {"", "TEXT3D"}) {
            auto text = std::make_unique<Graphics::CShaderUIText>();
            // The empty string stands for the text shader without defines. Passing it on as a
            // define would give a macro with an empty name.
            if (*define != '\0') {
                text->SetDefines({{define, ""}});
            }
            scene.variants.push_back(std::move(text));
        }
        auto both = std::make_unique<Graphics::CShaderScreenQuad>();
        both->SetDefines({{"TEXTURED", ""}, {"COLORED", ""}});
        scene.variants.push_back(std::move(both));
        for (auto& variant : scene.variants) {
            variant->Create();
        }

        scene.palette.m_path = Util::Utf8ToWide(kPaletteTexture);
        scene.palette.Init();
        // A copy of the palette that claims more mips than its data holds.
        std::ifstream in(kPaletteTexture, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() > 32) {
            // In a DDS file the mip count follows the 4-byte magic and 24 bytes of header, so byte
            // 28 is its low byte. The size check keeps the write inside the vector when the
            // palette is missing or cut short.
            bytes[28] = 6;
        }
        const std::string brokenPath = (s_folder->Path() / "broken.dds").string();
        // The stream is a temporary and closes at the end of this statement, so the whole copy is
        // on disk before the texture is pointed at it.
        std::ofstream(brokenPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        scene.broken.m_path = Util::Utf8ToWide(brokenPath);
        scene.broken.Init();

        scene.threeTargets = Graphics::CVkRenderTexture::Allocate();
        scene.threeTargets->m_width = 16;
        scene.threeTargets->m_height = 16;
        // Slots 1 and 2 get 8-bit formats below, while slot 0 keeps the default format, which the
        // tests read back as floats. One pass therefore covers targets of mixed formats.
        scene.threeTargets->m_targetCount = 3;
        scene.threeTargets->m_colourFormats[1] = Graphics::kFormatR8G8B8A8Unorm;
        scene.threeTargets->m_colourFormats[2] = Graphics::kFormatR8G8B8A8Unorm;
        // These values are whole steps in 8 bits: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153,
        // the numbers the read-backs look for.
        scene.threeTargets->m_clearColour[0] = 0.2f;
        scene.threeTargets->m_clearColour[1] = 0.4f;
        scene.threeTargets->m_clearColour[2] = 0.6f;
        scene.threeTargets->Create();

        scene.stencilTarget = Graphics::CVkRenderTexture::Allocate();
        scene.stencilTarget->m_width = 16;
        scene.stencilTarget->m_height = 16;
        scene.stencilTarget->m_colourFormats[0] = Graphics::kFormatR8G8B8A8Unorm;
        scene.stencilTarget->m_depth = 1;
        // The stencil tests need this combined format. The target does not ask for readable depth,
        // so its depth texture is expected to have no view slot.
        scene.stencilTarget->m_depthFormat = Graphics::kFormatD24UnormS8Uint;
        scene.stencilTarget->Create();

        // The sprite frame: the screen scale of a 16 × 16 target, then 10 pixels per unit.
        scene.frameData[0] = 2.0f / 16.0f;
        scene.frameData[1] = 2.0f / 16.0f;
        scene.frameData[2] = 10.0f;
        scene.spriteFrame.m_static = 1;
        scene.spriteFrame.m_size = sizeof(scene.frameData);
        scene.spriteFrame.m_data = scene.frameData;
        scene.spriteFrame.Create();
        // Unlike spriteFrame, which gets its views in ViewScene, the two buffers marked as root
        // constants get no CreateViews call and no Release.
        scene.spriteConstants.m_rootConstants = 1;
        scene.spriteConstants.m_size = sizeof(scene.spriteData);
        scene.spriteConstants.m_data = scene.spriteData;
        scene.spriteConstants.Create();
        scene.quadColour.m_rootConstants = 1;
        scene.quadColour.m_size = sizeof(scene.colourData);
        scene.quadColour.m_data = scene.colourData;
        scene.quadColour.Create();

        // A unit quad of two counter-clockwise triangles (y down).
        scene.quadMesh.m_vertexCount = 6;
        scene.quadMesh.m_vertexStride = 8;
        scene.quadMesh.Init();
        // The first three corners are (0,0), (0,1), (1,0) and the next three (1,0), (0,1), (1,1),
        // so the triangles share the diagonal. The stride of 8 is two floats.
        const float corners[12] = {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1};
        std::memcpy(scene.quadMesh.m_vertices, corners, sizeof(corners));
        scene.quadRenderer.m_meshData = &scene.quadMesh;
        scene.quadRenderer.Init();

        scene.spriteMesh.m_vertexCount = 4;
        scene.spriteMesh.m_vertexStride = 8;
        scene.spriteMesh.m_indexCount = 6;
        scene.spriteMesh.m_indexSize = 2;
        // 40 bytes are ten floats: four for the 2 × 2 part, two for the position and four for the
        // colour. The instance arrays in the tests must keep exactly this layout.
        scene.spriteMesh.m_instanceStride = 40;
        scene.spriteMesh.m_instanceCapacity = 4;
        scene.spriteMesh.Init();
        const float spriteCorners[8] = {0, 0, 0, 1, 1, 0, 1, 1};
        // The indices make the same two triangles as quadMesh from four corners: 0, 1, 2 and then
        // 2, 1, 3. Indices 0 to 2 alone are the top-left half, which the index range test depends
        // on.
        const uint16_t spriteIndices[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(scene.spriteMesh.m_vertices, spriteCorners, sizeof(spriteCorners));
        std::memcpy(scene.spriteMesh.m_indices, spriteIndices, sizeof(spriteIndices));
        scene.spriteRenderer.m_meshData = &scene.spriteMesh;
        // Marks the instance records as changing from frame to frame; the instancing test expects
        // both of the renderer's buffers to be mapped.
        scene.spriteRenderer.m_dynamicInstances = 1;
        scene.spriteRenderer.Init();

        scene.wideIndexMesh.m_vertexCount = 4;
        scene.wideIndexMesh.m_vertexStride = 8;
        scene.wideIndexMesh.m_indexCount = 6;
        // Same corners and triangles as spriteMesh, but with four-byte indices, so the index type
        // chosen at the draw can be told apart.
        scene.wideIndexMesh.m_indexSize = 4;
        scene.wideIndexMesh.Init();
        std::memcpy(scene.wideIndexMesh.m_vertices, spriteCorners, sizeof(spriteCorners));
        const uint32_t wideIndices[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(scene.wideIndexMesh.m_indices, wideIndices, sizeof(wideIndices));
        scene.wideIndexRenderer.m_meshData = &scene.wideIndexMesh;
        scene.wideIndexRenderer.Init();

        scene.fitTarget = Graphics::CVkRenderTexture::Allocate();
        scene.fitTarget->m_fitToWindow = 1;
        // The size follows the window: a side of 32 shifted right by 3 is 4 pixels, and a resize
        // to 80 by 48 makes it 10 by 6.
        scene.fitTarget->m_downscaleShift = 3;
        scene.fitTarget->m_depth = 1;
        scene.fitTarget->m_depthReadable = 1;
        scene.fitTarget->m_depthFormat = Graphics::kFormatD32Float;
        scene.fitTarget->Create();
    }

    static void ViewScene(Scene& scene)
    {
        scene.palette.Load();
        scene.broken.Load();
        scene.threeTargets->CreateViews();
        scene.stencilTarget->CreateViews();
        scene.spriteFrame.CreateViews();
        scene.quadRenderer.Load();
        scene.spriteRenderer.Load();
        scene.wideIndexRenderer.Load();
        scene.fitTarget->CreateViews();
    }

    static void TearDownTestSuite()
    {
        if (s_scene != nullptr) {
            // The last frames may still be using these objects on the GPU, so the wait has to come
            // before the first Release.
            s_backend->WaitForGpu();
            Graphics::CVkUniformRing::Get().Release();
            for (auto& variant : s_scene->variants) {
                variant->Release();
            }
            for (Graphics::CShaderInstance* instance : std::initializer_list<Graphics::CShaderInstance*>{
                     &s_scene->texturedQuad, &s_scene->colouredQuad, &s_scene->deferredQuad, &s_scene->maskSprite,
                     &s_scene->clippedSprite}) {
                instance->Release();
            }
            s_scene->palette.Release();
            s_scene->threeTargets->Release();
            s_scene->stencilTarget->Release();
            s_scene->spriteFrame.Release();
            s_scene->quadRenderer.Release();
            s_scene->spriteRenderer.Release();
            s_scene->wideIndexRenderer.Release();
            s_scene->fitTarget->Release();
            delete s_scene;
            s_scene = nullptr;
        }
        // The locator holds the same pointer as s_backend, so it is cleared before the backend is
        // shut down and deleted. This part also runs when no Scene was made.
        App::CServiceLocator::Get().m_graphics = nullptr;
        s_backend->Shutdown();
        delete s_backend;
        s_backend = nullptr;
        delete s_folder;
        s_folder = nullptr;
    }

    // A failed assertion in SetUp keeps the test body from running, so the bodies can use s_scene
    // and s_backend without checking them.
    void SetUp() override
    {
        ASSERT_TRUE(s_backend->HasDevice()) << "no Vulkan 1.3 device";
        ASSERT_TRUE(s_packLoaded) << "the baked package is missing";
        ASSERT_NE(s_scene, nullptr);
    }

    // Records one frame with draw, then reads the back buffer as four bytes per pixel. A failed
    // read or an unexpected size gives an empty vector, so callers assert the size before they
    // index it.
    static std::vector<uint8_t> RenderBackBuffer(const std::function<void()>& draw)
    {
        s_backend->RenderFrame(draw, 0, nullptr);
        std::vector<uint8_t> rgba;
        uint32_t width = 0;
        uint32_t height = 0;
        if (!s_backend->ReadBackBuffer(rgba, width, height) || width != kBackSize || height != kBackSize) {
            rgba.clear();
        }
        return rgba;
    }

    // The 2 × 3 transform and colour of a w × h sprite whose top-left corner is pixel (x, y) of a 16 × 16 target:
    // sprites are placed in units of 10 pixels from the target's centre, y up.
    static void SpriteRecord(float x, float y, float w, float h, float r, float g, float b, float* out)
    {
        // For the mask sprite at (4, 4) sized 8 by 8 the record starts 0.8, 0, 0, -0.8, -4, 4: the
        // scale in units of ten pixels, then the top-left corner in pixels from the centre of the
        // target. The negative height turns the quad's downward y into the upward y of the
        // placement.
        const float values[12] = {w / 10, 0, 0, -h / 10, x - 8, 8 - y, 0, 0, r, g, b, 1};
        std::memcpy(out, values, sizeof(values));
    }

    // Only changes the shared array. It has its effect at the next spriteConstants.Bind, so call
    // it before that bind.
    static void SetSprite(float x, float y, float w, float h, float r, float g, float b)
    {
        SpriteRecord(x, y, w, h, r, g, b, s_scene->spriteData);
    }

    static Graphics::CVkGraphics* s_backend;
    static Scene* s_scene;
    static TestSupport::CTempFolder* s_folder;
    static bool s_packLoaded;
};

Graphics::CVkGraphics* VkDrawTest::s_backend = nullptr;
Scene* VkDrawTest::s_scene = nullptr;
TestSupport::CTempFolder* VkDrawTest::s_folder = nullptr;
bool VkDrawTest::s_packLoaded = false;

TEST_F(VkDrawTest, EveryEngineShaderVariantHasItsPipeline)
{
    for (Graphics::CShaderInstance* instance : std::initializer_list<Graphics::CShaderInstance*>{
             &s_scene->texturedQuad, &s_scene->colouredQuad, &s_scene->deferredQuad, &s_scene->maskSprite,
             &s_scene->clippedSprite}) {
        auto* backend = dynamic_cast<Graphics::CVkShader*>(instance->Backend());
        ASSERT_NE(backend, nullptr);
        EXPECT_NE(backend->DescribedPipeline(), VK_NULL_HANDLE) << instance->m_logPath;
        // The compiled stages form a mask, and comparing for equality means that a missing stage
        // fails as well as an extra one.
        EXPECT_EQ(instance->m_compiledStages, Graphics::kStageVertex | Graphics::kStagePixel);
    }
    for (auto& variant : s_scene->variants) {
        auto* backend = dynamic_cast<Graphics::CVkShader*>(variant->Backend());
        ASSERT_NE(backend, nullptr);
        EXPECT_NE(backend->DescribedPipeline(), VK_NULL_HANDLE) << variant->m_logPath;
        // Every input element of the description found the shader input of its semantic.
        EXPECT_EQ(backend->Attributes().size(), variant->m_inputElementCount) << variant->m_logPath;
    }
}

TEST_F(VkDrawTest, TexturedQuadFromABakedDdsReadsBackTexelForTexel)
{
    ASSERT_TRUE(s_scene->palette.HasImage());
    EXPECT_EQ(s_scene->palette.m_width, 32u);
    std::vector<uint8_t> file;
    Graphics::DdsHeader header;
    uint64_t offset = 0;
    uint64_t bytes = 0;
    // The header and offset come from the engine's own reader, so the test compares pixels from
    // the point where the data begins in the file.
    ASSERT_EQ(Graphics::ReadDDSFile(kPaletteTexture, file, header, offset, bytes), Graphics::DdsResult::Ok);

    const std::vector<uint8_t> rgba = RenderBackBuffer([] {
        s_scene->texturedQuad.Bind();
        // The same counter is handed to each resource bound after a shader. It has to be 0 again
        // after every shader bind, as the tests that bind twice show.
        uint32_t parameter = 0;
        s_scene->palette.Bind(&parameter);
        // A strip of three vertices is a single triangle. It has to cover the whole target, which
        // the comparison of all pixels below confirms.
        s_backend->DrawProcedural(Graphics::kTopologyTriangleStrip, 3, 1);
    });
    ASSERT_EQ(rgba.size(), size_t{kBackSize} * kBackSize * 4);
    // One texel per pixel at its centre: the image is the file's, top row first.
    int differing = 0;
    for (size_t i = 0; i < rgba.size(); ++i) {
        // One step of difference is allowed for rounding. Only the first mismatch is printed,
        // since a wrong image could otherwise report up to 4096 bytes.
        if (std::abs(int{rgba[i]} - int{file[offset + i]}) > 1) {
            if (differing == 0) {
                ADD_FAILURE() << "first difference at byte " << i << ": " << int{rgba[i]} << " against "
                              << int{file[offset + i]};
            }
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    // The palette is not uniform, so the comparison means something.
    EXPECT_NE(std::memcmp(&rgba[0], &rgba[31 * 32 * 4 + 10 * 4], 4), 0);
}

TEST_F(VkDrawTest, AFileThatLiesAboutItsMipsLeavesNoTexture)
{
    EXPECT_FALSE(s_scene->broken.HasImage());
    // The altered mip count asks for more data than the file has, so the load ends with the
    // end-of-file result. The texture then has neither an image nor a slot, instead of being half
    // made.
    EXPECT_EQ(s_scene->broken.LoadResult(), Graphics::DdsResult::HandleEof);
    EXPECT_EQ(s_scene->broken.m_slot, Graphics::CVkTexture::kUnassigned);
}

TEST_F(VkDrawTest, ADrawIntoThreeTargetsWritesTheFirstAndKeepsTheOthersCleared)
{
    Graphics::CVkRenderTexture& target = *s_scene->threeTargets;
    auto* pColoured = dynamic_cast<Graphics::CVkShader*>(s_scene->colouredQuad.Backend());
    ASSERT_NE(pColoured->DescribedPipeline(), VK_NULL_HANDLE);
    // Taken before the frame so that the growth can be measured. In file order this is the first
    // draw of the coloured quad into the three targets, which is why exactly one more pipeline is
    // expected.
    const size_t pipelines = pColoured->PipelineCount();
    const std::vector<uint8_t> back = RenderBackBuffer([&] {
        target.BeginRender(Graphics::kClearColour, 0, nullptr);
        EXPECT_EQ(s_backend->RenderTargetDepth(), 1u);
        // BeginRender sets the viewport to the whole 16 × 16 target, although the back buffer is
        // 32 × 32 and no test code sets a viewport here.
        EXPECT_EQ(s_backend->GetViewport(), (Graphics::Viewport{0, 0, 16, 16, 0, 1}));
        s_scene->colouredQuad.Bind();
        uint32_t parameter = 0;
        s_scene->quadColour.Bind(&parameter);
        s_backend->DrawProcedural(Graphics::kTopologyTriangleStrip, 3, 1);
        target.EndRender();
        EXPECT_EQ(s_backend->RenderTargetDepth(), 0u);
        // The second target drawn into the back buffer through the composite shader.
        s_scene->deferredQuad.Bind();
        parameter = 0;
        target.ColourTexture(1)->Bind(&parameter);
        s_backend->DrawProcedural(Graphics::kTopologyTriangleStrip, 3, 1);
    });
    // A 3-target variant of the one-target pipeline was made for the pass.
    EXPECT_EQ(pColoured->PipelineCount(), pipelines + 1);

    const std::vector<float> first = ReadFloatImage(*s_backend, *target.ColourTexture(0), 16, 16, 4);
    ASSERT_EQ(first.size(), 16u * 16 * 4);
    // A step of 17 in rows of 16 moves one down and one right, so the 16 samples are the target's
    // diagonal.
    for (size_t pixel = 0; pixel < 256; pixel += 17) {
        const float* value = &first[pixel * 4];
        EXPECT_FLOAT_EQ(value[0], 0.25f);
        EXPECT_FLOAT_EQ(value[1], 0.5f);
        EXPECT_FLOAT_EQ(value[2], 1.0f);
        EXPECT_FLOAT_EQ(value[3], 1.0f);
    }
    for (uint32_t index : {1u, 2u}) {
        const std::vector<uint8_t> other = ReadImage(*s_backend, *target.ColourTexture(index), 16, 16, 4);
        ASSERT_EQ(other.size(), 16u * 16 * 4);
        for (size_t pixel = 0; pixel < 256; pixel += 13) {
            // The shader writes one colour output, so targets 1 and 2 must still hold the clear
            // colour of 0.2, 0.4, 0.6 as 51, 102, 153.
            EXPECT_EQ(other[pixel * 4 + 0], 51) << index;
            EXPECT_EQ(other[pixel * 4 + 1], 102) << index;
            EXPECT_EQ(other[pixel * 4 + 2], 153) << index;
            EXPECT_EQ(other[pixel * 4 + 3], 255) << index;
        }
    }
    // The composite copied target 1 into the back buffer's top-left 16 × 16.
    ASSERT_EQ(back.size(), size_t{kBackSize} * kBackSize * 4);
    // Pixel (5, 5), green channel: 102 is the 0.4 that target 1 was cleared to.
    EXPECT_EQ(back[(5 * kBackSize + 5) * 4 + 1], 102);
}

// A frame's clear of the back buffer waits for the first draw into it, after the passes of other targets: a frame
// that draws nothing shows the clear, one that draws part of the back buffer shows it around the draw, and a draw
// said to cover the back buffer keeps its clear only while the viewport is not the whole of it.
TEST_F(VkDrawTest, TheBackBuffersClearWaitsForTheFirstDrawIntoIt)
{
    Graphics::CVkRenderTexture& target = *s_scene->threeTargets;
    const std::vector<uint8_t> cleared = RenderBackBuffer([] {});
    ASSERT_EQ(cleared.size(), size_t{kBackSize} * kBackSize * 4);
    const uint8_t clearGrey = cleared[0];
    // 0.1 times 255 is 25.5, which is stored as 26.
    EXPECT_EQ(clearGrey, 26);  // the backend's clear colour, 0.1
    EXPECT_TRUE(std::all_of(cleared.begin(), cleared.end(), [&](uint8_t value) { return value == clearGrey || value == 255; }));

    // The empty pass leaves the target holding only its clear colour, which makes the copy's
    // result known. CoverBoundTarget is called after the viewport is set and before the draw it
    // speaks about.
    auto copyTargetInto = [&](const Graphics::Viewport& viewport, bool covering) {
        target.BeginRender(Graphics::kClearColour, 0, nullptr);
        target.EndRender();
        s_backend->SetViewport(viewport);
        if (covering) {
            s_backend->CoverBoundTarget();
        }
        s_scene->deferredQuad.Bind();
        uint32_t parameter = 0;
        target.ColourTexture(1)->Bind(&parameter);
        s_backend->DrawProcedural(Graphics::kTopologyTriangleStrip, 3, 1);
    };
    const size_t inside = (5 * kBackSize + 5) * 4;
    // (5, 5) lies inside the 16 × 16 viewport used below and (20, 20) outside it, so one sample
    // sees the draw and the other what surrounds it.
    const size_t outside = (20 * kBackSize + 20) * 4;
    const Graphics::Viewport all{0, 0, kBackSize, kBackSize, 0, 1};
    for (bool covering : {false, true}) {
        // Every back buffer in turn drawn over whole first, so that a clear left out would show what it held.
        for (int frame = 0; frame < 3; ++frame) {
            const std::vector<uint8_t> whole = RenderBackBuffer([&] { copyTargetInto(all, true); });
            ASSERT_EQ(whole.size(), size_t{kBackSize} * kBackSize * 4);
            EXPECT_EQ(whole[inside + 1], 102);
            // Shows that the whole back buffer was overwritten. Without this, the clear found
            // later at the same pixel would prove nothing.
            EXPECT_NE(whole[outside + 1], clearGrey);
        }
        const std::vector<uint8_t> part =
            RenderBackBuffer([&] { copyTargetInto(Graphics::Viewport{0, 0, 16, 16, 0, 1}, covering); });
        ASSERT_EQ(part.size(), size_t{kBackSize} * kBackSize * 4);
        EXPECT_EQ(part[inside + 1], 102) << covering;
        // Must hold for both values of covering. With the draw wrongly believed to cover
        // everything, this pixel would still show the copy from an earlier frame.
        EXPECT_EQ(part[outside + 1], clearGrey) << covering;
    }
}

TEST_F(VkDrawTest, ALongPassHandsTheSoftwareRasteriserItsWorkAsItGoesAndItsDrawsLandInOrder)
{
    constexpr uint32_t kPerHandOff = Graphics::CVkRasterHandOff::kTrianglesPerHandOff;
    Graphics::CVkRenderTexture& target = *s_scene->threeTargets;
    float* colour = s_scene->colourData;
    // colourData belongs to the Scene and other tests expect its first colour, so it is kept here
    // and put back after the frame.
    const float kept[4] = {colour[0], colour[1], colour[2], colour[3]};
    uint32_t handOffs = 0;
    RenderBackBuffer([&] {
        target.BeginRender(Graphics::kClearColour, 0, nullptr);
        s_scene->colouredQuad.Bind();
        uint32_t parameter = 0;
        // Enough whole-target triangles in red for two hand-offs, then one green one: it lands over them all.
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(colour, red, sizeof(red));
        s_scene->quadColour.Bind(&parameter);
        // Each instance is one triangle. This draw passes the threshold by one and the next adds a
        // full threshold, which is two hand-offs; the single green triangle after them must not
        // cause a third.
        s_backend->DrawProcedural(Graphics::kTopologyTriangleStrip, 3, kPerHandOff + 1);
        s_backend->DrawProcedural(Graphics::kTopologyTriangleStrip, 3, kPerHandOff);
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        std::memcpy(colour, green, sizeof(green));
        parameter = 0;
        // Bound again because the array was changed after the last bind. The red draws already
        // recorded must keep their own colour.
        s_scene->quadColour.Bind(&parameter);
        s_backend->DrawProcedural(Graphics::kTopologyTriangleStrip, 3, 1);
        target.EndRender();
        // Read while the frame is still being recorded, after the pass has ended.
        handOffs = s_backend->RasterHandOffs();
    });
    std::memcpy(colour, kept, sizeof(kept));
    // Only a software device is handed its work; a hardware one shades as it goes.
    EXPECT_EQ(handOffs, s_backend->IsHardwareDevice() ? 0u : 2u);
    const std::vector<float> first = ReadFloatImage(*s_backend, *target.ColourTexture(0), 16, 16, 4);
    ASSERT_EQ(first.size(), 16u * 16 * 4);
    // All 256 pixels are checked, since any red left would mean that a draw from before a hand-off
    // landed after the green one.
    for (size_t pixel = 0; pixel < 256; ++pixel) {
        ASSERT_EQ(first[pixel * 4 + 0], 0.0f) << pixel;
        ASSERT_EQ(first[pixel * 4 + 1], 1.0f) << pixel;
    }
}

TEST_F(VkDrawTest, AStencilMaskClipsTheNextSprite)
{
    Graphics::CVkRenderTexture& target = *s_scene->stencilTarget;
    RenderBackBuffer([&] {
        target.BeginRender(Graphics::kClearColour | Graphics::kClearDepth | Graphics::kClearStencil, 0, nullptr);
        // The mask: the square 4..12 raises the stencil there; no colour is written.
        SetSprite(4, 4, 8, 8, 0, 1, 0);
        s_scene->maskSprite.Bind();
        uint32_t parameter = 0;
        s_scene->spriteFrame.Bind(&parameter);
        s_scene->spriteConstants.Bind(&parameter);
        s_scene->quadRenderer.Draw(false);
        // Moves the reference up to the value the mask left in the stencil, so the next sprite
        // passes only there. It must be paired with PopStencilRef, or later draws would compare
        // against the wrong value.
        s_backend->PushStencilRef();
        // The whole target in red, drawn only where the stencil equals the new reference.
        SetSprite(0, 0, 16, 16, 1, 0, 0);
        s_scene->clippedSprite.Bind();
        parameter = 0;
        s_scene->spriteFrame.Bind(&parameter);
        s_scene->spriteConstants.Bind(&parameter);
        s_scene->quadRenderer.Draw(false);
        s_backend->PopStencilRef();
        target.EndRender();
    });
    EXPECT_EQ(s_scene->quadRenderer.LastDraw().vertexBuffers, 1u);
    EXPECT_EQ(s_scene->quadRenderer.LastDraw().instances, 1u);
    const std::vector<uint8_t> rgba = ReadImage(*s_backend, *target.ColourTexture(0), 16, 16, 4);
    ASSERT_EQ(rgba.size(), 16u * 16 * 4);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // The mask starts at pixel 4 and is 8 wide, so 4 to 11 are inside and 12 is already
            // out, in both directions.
            const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
            const uint8_t* pixel = &rgba[(y * 16 + x) * 4];
            EXPECT_EQ(pixel[0], inside ? 255 : 0) << x << "," << y;
            EXPECT_EQ(pixel[1], 0) << x << "," << y;
        }
    }
}

// A panel that exists only as the sizes the backend reads.
class CSizedPanel final : public App::CPanel {
public:
    // The three overrides do nothing because the resize test sets m_clientRect directly and no
    // window is ever created.
    void Create() override {}
    void Destroy() override {}
    bool HasFocus() override { return false; }
};

TEST_F(VkDrawTest, InstancedSpritesDrawFromAlternatingMappedBuffers)
{
    Graphics::CVkMeshRenderer& renderer = s_scene->spriteRenderer;
    Graphics::CMeshData& mesh = s_scene->spriteMesh;
    auto& instanced = *s_scene->variants[0];  // INSTANCED, untextured
    ASSERT_TRUE(instanced.HasDefine("INSTANCED"));
    EXPECT_TRUE(renderer.InstancesMapped(0));
    EXPECT_TRUE(renderer.InstancesMapped(1));
    EXPECT_EQ(mesh.m_instanceCount, 0u);

    // Appends one record to the instance buffer now in use. AddInstance returns the place to write
    // and counts the instance, so the ten floats copied must fill one stride of 40 bytes.
    auto addSprite = [&](float x, float y, float r, float g) {
        // {a, b, c, d, tx, ty, colour}: the instance record of the sprite placement without the reserved pair.
        float record[12];
        SpriteRecord(x, y, 4, 4, r, g, 0, record);
        // Entries 6 and 7 of the sprite record are skipped: the colour starts at index 8 there but
        // at index 6 here.
        const float instance[10] = {record[0], record[1], record[2], record[3], record[4], record[5],
                                    record[8], record[9], record[10], record[11]};
        std::memcpy(renderer.AddInstance(), instance, sizeof(instance));
    };
    Graphics::CVkRenderTexture& target = *s_scene->stencilTarget;
    RenderBackBuffer([&] {
        target.BeginRender(Graphics::kClearColour | Graphics::kClearDepth | Graphics::kClearStencil, 0, nullptr);
        const uint8_t first = renderer.m_currentInstanceBuffer;
        // The count lives in the shared mesh and may be left over from another test, so it is set
        // to zero before anything is added.
        mesh.m_instanceCount = 0;
        addSprite(0, 0, 1, 0);
        addSprite(8, 8, 0, 1);
        instanced.Bind();
        uint32_t parameter = 0;
        s_scene->spriteFrame.Bind(&parameter);
        // Passing false stays on the same buffer and moves m_firstInstance past the two instances
        // just drawn, so records added later do not overwrite them.
        renderer.Draw(false);
        // Without advancing, the next draw starts after the instances drawn.
        EXPECT_EQ(renderer.m_firstInstance, 2u);
        EXPECT_EQ(renderer.LastDraw().vertexBuffers, 2u);
        EXPECT_EQ(renderer.LastDraw().instances, 2u);
        EXPECT_TRUE(renderer.LastDraw().indexed);
        EXPECT_EQ(renderer.LastDraw().indexType, VK_INDEX_TYPE_UINT16);
        // Set back by hand so that the next draw uses the same two instances again. Passing true
        // then switches to the other buffer and starts it at instance 0.
        renderer.m_firstInstance = 0;
        renderer.Draw(true);
        EXPECT_EQ(renderer.m_firstInstance, 0u);
        EXPECT_NE(renderer.m_currentInstanceBuffer, first);
        // No instances: nothing bound, nothing drawn.
        mesh.m_instanceCount = 0;
        renderer.Draw(true);
        EXPECT_EQ(renderer.LastDraw().vertexBuffers, 0u);
        EXPECT_EQ(renderer.LastDraw().instances, 0u);
        // An empty draw that is told to advance still switches buffers. There are two of them, so
        // the second switch comes back to the first.
        EXPECT_EQ(renderer.m_currentInstanceBuffer, first);
        target.EndRender();
    });
    const std::vector<uint8_t> rgba = ReadImage(*s_backend, *target.ColourTexture(0), 16, 16, 4);
    ASSERT_EQ(rgba.size(), 16u * 16 * 4);
    const auto at = [&](uint32_t x, uint32_t y) { return &rgba[(y * 16 + x) * 4]; };
    // The sprites cover pixels 0 to 3 in red and 8 to 11 in green, in both directions. (6, 6) lies
    // in the gap and must still be clear.
    EXPECT_EQ(at(1, 1)[0], 255);
    EXPECT_EQ(at(1, 1)[1], 0);
    EXPECT_EQ(at(9, 10)[1], 255);
    EXPECT_EQ(at(9, 10)[0], 0);
    EXPECT_EQ(at(6, 6)[0], 0);
    EXPECT_EQ(at(6, 6)[1], 0);

    // Only the renderer's record of the draw is checked here, not the pixels. A mesh without
    // instance data counts as one instance.
    RenderBackBuffer([&] {
        instanced.Bind();
        s_scene->wideIndexRenderer.Draw(false);
    });
    EXPECT_EQ(s_scene->wideIndexRenderer.LastDraw().indexType, VK_INDEX_TYPE_UINT32);
    EXPECT_EQ(s_scene->wideIndexRenderer.LastDraw().instances, 1u);
}

TEST_F(VkDrawTest, IndexRangesDrawOnlyTheirTrianglesAndStopAtTheListsEnd)
{
    Graphics::CVkMeshRenderer& renderer = s_scene->spriteRenderer;
    Graphics::CMeshData& mesh = s_scene->spriteMesh;
    auto& instanced = *s_scene->variants[0];  // INSTANCED, untextured
    Graphics::CVkRenderTexture& target = *s_scene->stencilTarget;
    RenderBackBuffer([&] {
        target.BeginRender(Graphics::kClearColour | Graphics::kClearDepth | Graphics::kClearStencil, 0, nullptr);
        mesh.m_instanceCount = 0;
        float record[12];
        SpriteRecord(0, 0, 16, 16, 1, 0, 0, record);
        const float instance[10] = {record[0], record[1], record[2], record[3], record[4], record[5],
                                    record[8], record[9], record[10], record[11]};
        std::memcpy(renderer.AddInstance(), instance, sizeof(instance));
        instanced.Bind();
        uint32_t parameter = 0;
        s_scene->spriteFrame.Bind(&parameter);
        // The first triangle, and a range reaching past the list that is cut to nothing.
        const Graphics::IndexRange ranges[2] = {{0, 3}, {6, 30}};
        // The list has six indices, so the range starting at 6 begins exactly at its end and has
        // nothing left to draw. That is why one draw is recorded and not two.
        renderer.DrawIndexRanges(ranges, 2);
        EXPECT_EQ(renderer.LastDraw().draws, 1u);
        EXPECT_EQ(renderer.LastDraw().instances, 1u);
        // Unlike Draw(false), drawing ranges leaves the first instance where it was.
        EXPECT_EQ(renderer.m_firstInstance, 0u);
        target.EndRender();
    });
    const std::vector<uint8_t> rgba = ReadImage(*s_backend, *target.ColourTexture(0), 16, 16, 4);
    ASSERT_EQ(rgba.size(), 16u * 16 * 4);
    // The first triangle is the half of the square at its first corner; the second half stays clear.
    EXPECT_EQ(rgba[(1 * 16 + 1) * 4], 255);
    // (14, 14) is near the bottom-right corner, across the diagonal from the drawn half. Red here
    // would mean the second triangle was drawn too.
    EXPECT_EQ(rgba[(14 * 16 + 14) * 4], 0);
}

TEST_F(VkDrawTest, NestedPassesRestoreTheOuterTargetsThenTheBackBuffer)
{
    RenderBackBuffer([&] {
        // With no clear flags the targets keep what they held. This test looks at the nesting and
        // the viewports, not at the picture.
        s_scene->threeTargets->BeginRender(0, 0, nullptr);
        s_scene->fitTarget->BeginRender(Graphics::kClearDepth, 0, nullptr);
        EXPECT_EQ(s_backend->RenderTargetDepth(), 2u);
        EXPECT_EQ(s_backend->GetViewport(), (Graphics::Viewport{0, 0, 4, 4, 0, 1}));
        s_scene->fitTarget->EndRender();
        EXPECT_EQ(s_backend->RenderTargetDepth(), 1u);
        EXPECT_EQ(s_backend->GetViewport(), (Graphics::Viewport{0, 0, 16, 16, 0, 1}));
        // The viewport is changed on purpose before the outer pass ends, to show that EndRender
        // restores the back buffer's viewport and does not just leave the current one.
        s_backend->SetViewport(Graphics::Viewport{1, 1, 2, 2, 0, 1});
        s_scene->threeTargets->EndRender();
        EXPECT_EQ(s_backend->RenderTargetDepth(), 0u);
        EXPECT_EQ(s_backend->GetViewport(), (Graphics::Viewport{0, 0, kBackSize, kBackSize, 0, 1}));
    });
    // The readable depth target went back to its read state; the plain one stays a depth target for good.
    EXPECT_EQ(s_scene->fitTarget->DepthTexture()->Layout(), VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL);
    EXPECT_NE(s_scene->fitTarget->DepthTexture()->m_slot, Graphics::CVkTexture::kUnassigned);
    EXPECT_EQ(s_scene->stencilTarget->DepthTexture()->Layout(), VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(s_scene->stencilTarget->DepthTexture()->m_slot, Graphics::CVkTexture::kUnassigned);
}

TEST_F(VkDrawTest, ATargetRemadeMidPassLeavesThePassGoingWithWhatItHeldAndItsViewport)
{
    Graphics::CVkRenderTexture& target = *s_scene->threeTargets;
    const Graphics::Viewport topLeft{0, 0, 8, 8, 0, 1};
    // Watching starts just before the frame and stops just after it. The count of zero therefore
    // covers the barriers of the remake as well as those around the passes.
    s_watchedBackend = s_backend;
    s_barriersInsidePass = 0;
    RenderBackBuffer([&] {
        target.BeginRender(Graphics::kClearColour, 0, nullptr);
        s_scene->colouredQuad.Bind();
        uint32_t parameter = 0;
        s_scene->quadColour.Bind(&parameter);
        s_backend->SetViewport(topLeft);
        s_backend->DrawProcedural(Graphics::kTopologyTriangleStrip, 3, 1);
        // Its layout changes are recorded outside the pass, which then goes on.
        s_scene->fitTarget->Recreate();
        // The remade target is not the one being drawn into. The open pass must look untouched
        // afterwards: still rendering, still one target deep, and with the viewport set before the
        // remake instead of the whole target.
        EXPECT_TRUE(s_backend->IsRendering());
        EXPECT_EQ(s_backend->RenderTargetDepth(), 1u);
        EXPECT_EQ(s_backend->GetViewport(), topLeft);
        s_backend->SetViewport(Graphics::Viewport{8, 8, 8, 8, 0, 1});
        s_backend->DrawProcedural(Graphics::kTopologyTriangleStrip, 3, 1);
        target.EndRender();
    });
    s_watchedBackend = nullptr;
    EXPECT_EQ(s_barriersInsidePass, 0);
    const std::vector<float> rgba = ReadFloatImage(*s_backend, *target.ColourTexture(0), 16, 16, 4);
    ASSERT_EQ(rgba.size(), 16u * 16 * 4);
    // Drawn before the remake and after it; the other quarters keep the clear.
    EXPECT_FLOAT_EQ(rgba[(2 * 16 + 2) * 4 + 2], 1.0f);
    EXPECT_FLOAT_EQ(rgba[(13 * 16 + 13) * 4 + 2], 1.0f);
    // Blue tells the two apart: the quad writes 1.0 and the clear 0.6. The top-right and
    // bottom-left quarters were in neither viewport. A change to 1.0 would mean a viewport was
    // lost, and anything else that the pass lost its contents.
    EXPECT_NEAR(rgba[(2 * 16 + 13) * 4 + 2], 0.6f, 0.01f);
    EXPECT_NEAR(rgba[(13 * 16 + 2) * 4 + 2], 0.6f, 0.01f);
}

TEST_F(VkDrawTest, AResizeRemakesFittedTargetsInTheirOldSlots)
{
    Graphics::CVkRenderTexture& fit = *s_scene->fitTarget;
    EXPECT_EQ(fit.TargetWidth(), 4u);  // 32 >> 3
    // The slots are noted before the resize because other users may still refer to the target by
    // them, so the remade textures have to take the same places.
    const uint32_t colourSlot = fit.ColourSlot(0);
    const uint32_t depthSlot = fit.DepthSlot();
    const uint32_t viewSlot = fit.ColourTexture(0)->m_slot;
    const uint32_t reserved = s_backend->Heap(Graphics::kHeapShaderResourceViews).m_reservedCount;

    CSizedPanel panel;
    // Both sides shift evenly by 3: 80 becomes 10 and 48 becomes 6, which also changes the aspect
    // ratio from square.
    panel.m_clientRect = App::MonitorRect{0, 0, 80, 48};
    s_backend->Resize(&panel);
    fit.OnResize(&panel);
    s_scene->stencilTarget->OnResize(&panel);
    s_backend->SubmitAndWait();
    EXPECT_EQ(fit.TargetWidth(), 10u);
    EXPECT_EQ(fit.TargetHeight(), 6u);
    EXPECT_FLOAT_EQ(fit.m_aspectRatio, 10.0f / 6.0f);
    EXPECT_EQ(fit.ColourSlot(0), colourSlot);
    EXPECT_EQ(fit.DepthSlot(), depthSlot);
    EXPECT_EQ(fit.ColourTexture(0)->m_slot, viewSlot);
    // An unchanged count shows that the remake took no extra slots; otherwise each resize would
    // use up more of the heap.
    EXPECT_EQ(s_backend->Heap(Graphics::kHeapShaderResourceViews).m_reservedCount, reserved);
    EXPECT_EQ(s_scene->stencilTarget->TargetWidth(), 16u);  // not fitted: the window's size is not its own

    // Goes back to 32 × 32, because RenderBackBuffer rejects other sizes and the later tests share
    // this backend.
    panel.m_clientRect = App::MonitorRect{0, 0, static_cast<int32_t>(kBackSize), static_cast<int32_t>(kBackSize)};
    s_backend->Resize(&panel);
    fit.OnResize(&panel);
    s_backend->SubmitAndWait();
    EXPECT_EQ(fit.TargetWidth(), 4u);
}

TEST_F(VkDrawTest, TheTextureRegistryMakesVulkanTexturesOncePerKey)
{
    Resources::CResourcePack pack;
    // The hooks are installed on a pack local to this test, so the registered name does not end up
    // in the shared one.
    Graphics::InstallResourceHooks(pack);
    Graphics::CTexture* texture = pack.CreateTexture(HashName(std::string_view("test_texture")));
    EXPECT_NE(dynamic_cast<Graphics::CVkTexture*>(texture), nullptr);
    // The same name must return the same pointer. A second texture for one key would split its
    // users between two images.
    EXPECT_EQ(pack.CreateTexture(HashName(std::string_view("test_texture"))), texture);
}

TEST_F(VkDrawTest, TheUniformRingStartsOverWhenItsListIsBegunAgain)
{
    // 40 floats are 160 bytes. The contents do not matter, since only the places handed out are
    // compared.
    const float block[40] = {1.0f};
    VkDescriptorBufferInfo frames[3][2] = {};
    for (auto& frame : frames) {
        // Both blocks are placed inside the callback, while a list is being recorded. Three frames
        // are enough to use two alternating parts and come back to the first.
        s_backend->RenderFrame(
            [&] {
                EXPECT_TRUE(Graphics::CVkUniformRing::Get().Allocate(block, sizeof(block), frame[0]));
                EXPECT_TRUE(Graphics::CVkUniformRing::Get().Allocate(block, sizeof(block), frame[1]));
            },
            0, nullptr);
    }
    // Two blocks of one frame do not overlap and keep the device's offset alignment.
    EXPECT_EQ(frames[0][0].buffer, frames[0][1].buffer);
    // The second block may start no earlier than 160 bytes after the first, the size of one block;
    // alignment may push it further.
    EXPECT_GE(frames[0][1].offset, frames[0][0].offset + sizeof(block));
    EXPECT_EQ(frames[0][1].offset % 16, 0u);
    // The next frame records on the other list and uses the other part; the one after reuses the first.
    EXPECT_NE(frames[1][0].buffer, frames[0][0].buffer);
    EXPECT_EQ(frames[2][0].buffer, frames[0][0].buffer);
    EXPECT_EQ(frames[2][0].offset, frames[0][0].offset);
    // Outside a recorded list nothing can be placed.
    VkDescriptorBufferInfo outside{};
    // The callback has returned, so no list is open. Allocate reports this with false instead of
    // handing out space that belongs to no frame.
    EXPECT_FALSE(Graphics::CVkUniformRing::Get().Allocate(block, sizeof(block), outside));
}

TEST(RenderTextureSizing, ShiftedSidesAreAtLeastFour)
{
    EXPECT_EQ(Graphics::TargetSide(1000, 3), 125u);
    EXPECT_EQ(Graphics::TargetSide(600, 3), 75u);
    // 1000 >> 8 is 3, and 600 >> 8 is 2; both are raised to the minimum of 4. A shift of 40 is
    // wider than a 32-bit number, for which a plain C++ shift has no defined result, and must
    // still give 4.
    EXPECT_EQ(Graphics::TargetSide(1000, 8), 4u);
    EXPECT_EQ(Graphics::TargetSide(600, 8), 4u);
    EXPECT_EQ(Graphics::TargetSide(600, 40), 4u);
    EXPECT_EQ(Graphics::DepthTextureFormats(45).resource, 44u);
    EXPECT_EQ(Graphics::DepthTextureFormats(45).view, 46u);
    EXPECT_EQ(Graphics::DepthTextureFormats(20).view, 21u);
    // A format that has no depth entry gives a resource of 0 instead of an unrelated format.
    EXPECT_EQ(Graphics::DepthTextureFormats(28).resource, 0u);
}

}  // namespace


// Read only by sanitizer builds: the software device's own blocks (see lavapipe.supp).
extern "C" const char* __lsan_default_options()
{
    // LeakSanitizer calls this function by name at start-up. The pieces are joined into one string
    // while compiling, so ORRIVANE_GRAPHICS_TEST_DIR must be defined as a quoted string.
    return "suppressions=" ORRIVANE_GRAPHICS_TEST_DIR "/lavapipe.supp";
}
