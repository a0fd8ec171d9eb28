#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

#include "core/frame_context.h"
#include "graphics/camera_data.h"
#include "graphics/graphics_builder.h"
#include "graphics/vk_builder.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_render_texture.h"
#include "platform/service_locator.h"
#include "support/gpu_readback.h"
#include "support/gpu_world.h"
#include "world/world_fixture.h"

namespace {

using namespace Multiverse;
using TestSupport::CGpuWorld;
using WorldTest::MarkDone;

// A chunk of hand-built ground meshed onto the GPU through a job thread's builder, drawn the way a world client
// draws it into the G-buffer of a game frame.
class ChunkDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        WorldTest::ItemListEnvironment::Get();
        ASSERT_TRUE(CGpuWorld::Get().Ready()) << "no Vulkan device or no baked package";
        m_savedCamera = App::CFrameContext::Get().m_camera;
        App::CFrameContext::Get().m_camera = &m_camera;
    }
    void TearDown() override
    {
        App::CFrameContext::Get().m_camera = m_savedCamera;
        App::CServiceLocator::Get().m_graphics = nullptr;
    }
    // The camera at a point, turned down by the pitch (radians) while looking along +Z.
    void PlaceCamera(float x, float y, float z, float pitch)
    {
        const float s = std::sin(pitch);
        const float c = std::cos(pitch);
        const float axes[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};  // right, up, forward
        const float at[3] = {x, y, z};
        m_camera.m_world = Math::kMatIdentity;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                m_camera.m_world.m[row][column] = axes[column][row];
            }
            m_camera.m_world.m[row][3] = at[row];
        }
        m_camera.SetProjection(static_cast<float>(CGpuWorld::kWidth) / CGpuWorld::kHeight);
        m_camera.UpdateView();
    }

    // The chunk at the origin of the world, drawn on the GPU.
    static CWorldChunk* OpenChunk(WorldTest::TestWorld& t)
    {
        CGpuWorld::Get().MakeCurrent();
        return t.world.ChunkMap().GetOrCreateChunk({0, 0, 0}, -1, nullptr, CChunkMap::kCreate);
    }
    static void SetCell(CWorldChunk& chunk, int x, int y, int z, uint16_t id, uint8_t data)
    {
        chunk.m_physics.StoreCell(MakeCellIndex(x, y, z), BlockCell{0, data, id});
    }
    // For a person to look at, four times larger.
    static void WriteEnlarged(const char* path, const std::vector<uint8_t>& frame, uint32_t width, uint32_t height)
    {
        std::vector<uint8_t> picture(size_t{width} * 4 * height * 4 * 4);
        for (uint32_t y = 0; y < height * 4; ++y) {
            for (uint32_t x = 0; x < width * 4; ++x) {
                for (uint32_t c = 0; c < 4; ++c) {
                    picture[(size_t{y} * width * 4 + x) * 4 + c] =
                        c == 3 ? 255 : frame[(size_t{y / 4} * width + x / 4) * 4 + c];
                }
            }
        }
        TestSupport::WritePng(path, picture, width * 4, height * 4);
    }

    CCameraData m_camera;
    CCameraData* m_savedCamera = nullptr;
};

TEST_F(ChunkDrawing, AMeshedChunkWithWaterDrawsIntoTheGameFrame)
{
    // The world's own GPU objects (the fade's) are made in the start-up pass; this one keeps only its chunk's.
    App::CServiceLocator::Get().m_graphics = nullptr;
    WorldTest::TestWorld t;
    CWorldChunk* chunk = OpenChunk(t);
    const auto set = [&](int x, int y, int z, uint16_t id, uint8_t data = 0x20) { SetCell(*chunk, x, y, z, id, data); };
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            set(x, 58, z, Actors::Stone);
            set(x, 59, z, Actors::Dirt);
            set(x, 60, z, Actors::Grass);
        }
    }
    for (int x = 9; x < 13; ++x) {
        for (int z = 5; z < 9; ++z) {
            set(x, 60, z, Actors::Water, 15);
        }
    }
    for (int y = 61; y < 65; ++y) {
        set(4, y, 7, Actors::WoodLog);
    }
    set(6, 61, 4, Actors::Stone);
    chunk->m_physics.m_state.store(Physics::kStateDecorated);

    CGpuWorld& gpu = CGpuWorld::Get();
    Graphics::CGraphicsBuilder* pBuilder = Graphics::CGraphicsBuilder::Allocate();
    pBuilder->Init();
    const uint64_t submitted = static_cast<Graphics::CVkBuilder*>(pBuilder)->FenceValue();
    chunk->BuildSolidMesh(pBuilder, 0);
    chunk->BuildLiquidMesh(pBuilder, 0);
    // The software device draws from host memory: the meshes are written in place, and neither build handed the
    // queue a list to wait for (behind the frames, that wait was most of a new world's loading time).
    ASSERT_TRUE(gpu.Backend().DrawsFromHostMemory());
    EXPECT_EQ(static_cast<Graphics::CVkBuilder*>(pBuilder)->FenceValue(), submitted);
    ASSERT_NE(chunk->SolidMesh(0), nullptr);
    EXPECT_GT(chunk->SolidMesh(0)->m_vertexCount, 0u);
    EXPECT_EQ(chunk->LiquidMesh(0)->m_vertexCount, 4u * 16);  // only the tops: the grass and dirt hide the rest
    for (JobSlot* slot : {&chunk->StageSlot(0), &chunk->StageSlot(1), &chunk->m_solidSlots[0], &chunk->m_liquidSlots[0]}) {
        MarkDone(*slot);
    }

    PlaceCamera(8.0f, 67.0f, -3.0f, 0.6f);
    bool drewWater = false;
    const auto draw = [&] {
        chunk->Render();
        drewWater = chunk->DrawLiquid(chunk->LiquidMaterial(0)) || drewWater;
        chunk->DrawLiquid(chunk->LiquidMaterial(1));
    };
    gpu.RenderGameFrame(draw);
    gpu.RenderGameFrame(draw);
    EXPECT_EQ(chunk->m_visible, 1);
    EXPECT_TRUE(drewWater);
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint8_t> frame = gpu.ReadBackBuffer(width, height);
    ASSERT_EQ(frame.size(), size_t{width} * height * 4);
    WriteEnlarged("../chunk_frame.png", frame, width, height);

    // The ground fills the lower half of the picture and differs from the empty frame's sky.
    gpu.RenderGameFrame([] {});
    const std::vector<uint8_t> empty = gpu.ReadBackBuffer(width, height);
    int changed = 0;
    for (uint32_t y = height / 2; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t i = (size_t{y} * width + x) * 4;
            changed += (frame[i] != empty[i] || frame[i + 1] != empty[i + 1] || frame[i + 2] != empty[i + 2]) ? 1 : 0;
        }
    }
    EXPECT_GT(changed, static_cast<int>(width * height / 2) * 9 / 10);

    gpu.Backend().WaitForGpu();
    pBuilder->Release();
}

// The machine blocks meshed from their own models in a chunk: a panel turned a quarter, a console, a panel, a
// crafting station and a chest on a stone floor, seen from the front.
TEST_F(ChunkDrawing, MachineBlocksDrawTheirOwnModels)
{
    App::CServiceLocator::Get().m_graphics = nullptr;
    WorldTest::TestWorld t;
    CWorldChunk* chunk = OpenChunk(t);
    const auto set = [&](int x, int y, int z, uint16_t id, uint8_t data = 0x20) { SetCell(*chunk, x, y, z, id, data); };
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            set(x, 60, z, Actors::Stone);
        }
    }
    set(3, 61, 8, Actors::TerminalEx, 0x21);
    set(5, 61, 8, Actors::Terminal);
    set(7, 61, 8, Actors::TerminalEx);
    set(9, 61, 8, Actors::Construct);
    set(11, 61, 8, Actors::Storage);
    chunk->m_physics.m_state.store(Physics::kStateDecorated);

    CGpuWorld& gpu = CGpuWorld::Get();
    Graphics::CGraphicsBuilder* pBuilder = Graphics::CGraphicsBuilder::Allocate();
    pBuilder->Init();
    chunk->BuildSolidMesh(pBuilder, 0);
    ASSERT_NE(chunk->SolidMesh(0), nullptr);
    // The floor and the five models: every quad of a machine block is drawn, none culled by a neighbour.
    const uint32_t floorQuads = 2 * 16 * 16 + 4 * 16;  // top, bottom and the chunk's outer sides
    EXPECT_EQ(chunk->SolidMesh(0)->m_vertexCount, 4u * (floorQuads + 42 + 2 * 28 + 56 + 71));
    for (JobSlot* slot : {&chunk->StageSlot(0), &chunk->StageSlot(1), &chunk->m_solidSlots[0]}) {
        MarkDone(*slot);
    }

    PlaceCamera(7.5f, 63.2f, 4.2f, 0.35f);
    gpu.RenderGameFrame([&] { chunk->Render(); });
    gpu.RenderGameFrame([&] { chunk->Render(); });
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint8_t> frame = gpu.ReadBackBuffer(width, height);
    ASSERT_EQ(frame.size(), size_t{width} * height * 4);
    WriteEnlarged("../machine_blocks_frame.png", frame, width, height);

    gpu.Backend().WaitForGpu();
    pBuilder->Release();
}

}  // namespace
