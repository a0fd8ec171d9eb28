/*
 * Compares the shaders, materials and constant blocks held by the resource pack with counts and
 * layouts written down here. The fixture insists on a ready GPU world and makes it current before
 * a test body runs. One test walks the pack's node tables and looks up single keys by hashed name;
 * the other fetches materials by name and holds their texture slots, buffers and stored floats
 * against a table. Both read objects that must already be built, so a shader or material added to
 * the data needs new numbers here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "core/hash_name.h"
#include "graphics/constant_buffer.h"
#include "graphics/material.h"
#include "graphics/shader_instance.h"
#include "graphics/vk_shader.h"
#include "resources/resource_pack.h"
#include "support/gpu_world.h"

namespace {

using TestSupport::CGpuWorld;

class Registration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion returns from SetUp, and GoogleTest then skips the test body, so no
        // test runs against a world that is not ready.
        ASSERT_TRUE(CGpuWorld::Get().Ready()) << "no Vulkan device or no baked package";
        CGpuWorld::Get().MakeCurrent();
    }
};

// Objects other tests of this program register for themselves.
bool IsTestKey(uint64_t key)
{
    // Nodes are told apart by the hash of their name. Another shader registered by a test has to
    // be added here, or the instance count would depend on which tests ran before.
    return key == HashName("test_three_ranges");
}

TEST_F(Registration, EveryInstanceOfTheManifestTheInterfaceSetAndTheOverlayIsBuilt)
{
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    uint32_t instances = 0;
    pack.m_shaders.ForEachNode([&](const Resources::ResourceNode& node) {
        if (IsTestKey(node.m_key)) {
            // Leaves the callback for this node only; the walk goes on and the node stays
            // uncounted.
            return;
        }
        ++instances;
        // The cast is unchecked and relies on this table holding nothing but shader instances. The
        // backend's cast below is a checked one and gives null for any other backend type.
        auto* pShader = static_cast<Graphics::CShaderInstance*>(node.m_object);
        auto* pBackend = dynamic_cast<Graphics::CVkShader*>(pShader->Backend());
        // Inside the callback an assertion ends only this node's checks. The node was counted
        // before, so one bad backend does not also upset the total.
        ASSERT_NE(pBackend, nullptr) << pShader->m_logPath;
        EXPECT_NE(pBackend->DescribedPipeline(), VK_NULL_HANDLE) << pShader->m_logPath;
        // Masking lets instances with further stages pass: 0x17 and 0x19 both give 0x11 here, the
        // vertex and pixel bits.
        const uint8_t vertexAndPixel = Graphics::kStageVertex | Graphics::kStagePixel;
        EXPECT_EQ(pShader->m_compiledStages & vertexAndPixel, vertexAndPixel) << pShader->m_logPath;
        // Every input element found the shader input of its semantic.
        EXPECT_EQ(pBackend->Attributes().size(), pShader->m_inputElementCount) << pShader->m_logPath;
    });
    // 96 of the manifest, the interface set's 7 world instances, the overlay's 3.
    EXPECT_EQ(instances, 106u);
    // Test keys are not filtered out of this walk, so a material registered by another test would
    // change the total.
    uint32_t materials = 0;
    pack.m_materials.ForEachNode([&](const Resources::ResourceNode& node) {
        ++materials;
        EXPECT_NE(static_cast<Graphics::CMaterial*>(node.m_object)->m_shader, nullptr);
    });
    // 69 of the manifest, 97 of the interface set, 3 of the overlay.
    EXPECT_EQ(materials, 169u);
    // The tessellated and the geometry stages are there where their classes ask for them.
    const auto* pSignal = pack.m_shaders.FindNode(HashName("source_signal"));
    ASSERT_NE(pSignal, nullptr);
    // 0x17 is vertex and pixel (0x11) plus the two tessellation bits, 0x02 and 0x04.
    EXPECT_EQ(static_cast<Graphics::CShaderInstance*>(pSignal->m_object)->m_compiledStages, 0x17);
    const auto* pFade = pack.m_shaders.FindNode(HashName("world_block_fade_out"));
    ASSERT_NE(pFade, nullptr);
    // 0x19 is vertex and pixel (0x11) plus the geometry bit, 0x08.
    EXPECT_EQ(static_cast<Graphics::CShaderInstance*>(pFade->m_object)->m_compiledStages, 0x19);
    // The misspelt frame material and its differently named texture are two keys.
    EXPECT_NE(pack.m_materials.FindNode(HashName("hud_frame_rounded_sencil")), nullptr);
    // Correcting the spelling in the data would give the material a new hash, and lookups by the
    // old name would then find nothing.
    EXPECT_EQ(pack.m_materials.FindNode(HashName("hud_frame_rounded_stencil")), nullptr);
    EXPECT_NE(pack.m_textures.FindNode(HashName("hud_frame_rounded_stencil")), nullptr);
    // A shader instance of the manifest with no material of its name.
    EXPECT_NE(pack.m_shaders.FindNode(HashName("post_tmo_aces_store_luma")), nullptr);
    EXPECT_EQ(pack.m_materials.FindNode(HashName("post_tmo_aces_store_luma")), nullptr);
}

// Root and Static each stand for a flag on the constant buffer. Dynamic has no flag of its own: it
// is expected where both others are zero.
enum class Mode { Root, Static, Dynamic };

struct Buffer {
    Mode mode;
    // Written in bytes for all three modes. The comparison divides it by 4 for Root, so 96 is
    // matched against a stored size of 24.
    uint32_t bytes;
};

// One float expected inside a buffer: an index into the layout's buffer list, then a byte offset.
// {1, 28, 0.0375f} means the eighth float of the second buffer.
struct Value {
    uint32_t buffer;
    uint32_t offset;
    float value;
};

// The buffers stand in the order of the material's own list, since they are compared index by
// index.
struct MaterialLayout {
    std::string_view name;
    uint32_t textures;
    std::vector<Buffer> buffers;
    std::vector<Value> values;  // once the materials and the chains are made
};

TEST_F(Registration, ConstantBlocksHaveTheirSizesModesAndStartingValues)
{
    const float oneSixth = 1.0f / 6.0f;
    // An empty value list means that no starting value is checked, not that the block starts at
    // zero. The buffer list is different: an empty one demands a material without constant
    // buffers.
    const std::vector<MaterialLayout> table = {
        {"world_chunk_default", 4, {{Mode::Root, 96}}, {}},
        {"world_chunk_opaque", 4, {{Mode::Root, 96}}, {}},
        {"world_water_default", 2, {{Mode::Root, 80}, {Mode::Root, 4}}, {}},
        {"item_default", 4, {{Mode::Root, 144}}, {}},
        {"avatar_default", 1, {{Mode::Root, 144}}, {}},
        {"world_block_fade_out", 2, {{Mode::Root, 96}}, {}},
        {"world_depth_box", 0, {{Mode::Root, 112}}, {}},
        {"env_stars_default", 1, {{Mode::Root, 64}, {Mode::Root, 8}}, {{1, 0, 0.0f}, {1, 4, 1.0f}}},
        {"env_sun_default", 1, {{Mode::Root, 64}, {Mode::Root, 16}}, {{1, 0, 1.0f}, {1, 12, 1.0f}}},
        {"env_moon_default", 1, {{Mode::Root, 64}, {Mode::Root, 16}}, {{1, 8, 1.0f}, {1, 12, 1.0f}}},
        {"source_signal", 2, {{Mode::Root, 160}, {Mode::Dynamic, 256}}, {{0, 140, 0.01f}, {0, 144, 3.0f}}},
        {"block_break_backface", 4, {{Mode::Root, 160}, {Mode::Dynamic, 256}}, {{0, 144, 1.0f}, {0, 152, 1.0f}}},
        {"lost_source_corrupt", 1, {{Mode::Root, 144}, {Mode::Root, 16}}, {{1, 0, 3.0f}, {1, 12, 1.0f}}},
        {"particle_dust",
         2,
         {{Mode::Root, 176}, {Mode::Static, 256}, {Mode::Dynamic, 256}},
         {{0, 140, 1.0f}, {1, 0, oneSixth}, {1, 20, 15.0f}, {1, 28, 0.0375f}, {1, 48, 10.0f}, {1, 52, 0.0f}}},
        {"particle_default", 2, {{Mode::Root, 176}, {Mode::Static, 256}, {Mode::Dynamic, 256}}, {{1, 16, 10.0f}}},
        {"post_lighting", 9, {{Mode::Root, 80}, {Mode::Dynamic, 256}}, {}},
        // The lighting's variants: the random normals of its own occlusion and the packed depth it reads, or the
        // half-size occlusion and the blue noise of a finished picture.
        {"post_lighting_ssao_step2", 11, {{Mode::Root, 80}, {Mode::Dynamic, 256}}, {}},
        {"post_lighting_ssao_map_final", 11, {{Mode::Root, 80}, {Mode::Dynamic, 256}}, {}},
        {"post_inventory_lighting", 5, {}, {}},
        {"post_ssao_step1",
         4,
         {{Mode::Root, 48}, {Mode::Dynamic, 256}},
         {{1, 16, 0.015625f}, {1, 20, 1.0f}, {1, 24, 1.0f}, {1, 28, 0.01f}}},
        {"post_edge_detect", 3, {{Mode::Dynamic, 256}}, {}},
        {"post_aa_fxaa_ultra", 1, {{Mode::Root, 16}}, {}},
        {"post_bloom", 1, {}, {}},
        {"post_bloom_apply", 1, {{Mode::Root, 16}}, {{0, 0, 1.0f}}},
        {"post_bloom_level2", 1, {{Mode::Root, 32}}, {}},
        {"post_hblur_combine_sigma_5", 2, {{Mode::Root, 16}}, {}},
        {"post_field", 3, {{Mode::Root, 240}}, {}},
        {"post_hblur_sigma_5", 1, {{Mode::Root, 16}}, {}},
        {"post_down_sample_gray_inset", 1, {{Mode::Root, 16}}, {}},
        {"post_combine_default", 2, {}, {}},
        {"post_tmo_reinhard_luminance", 1, {}, {}},
        {"post_final", 5, {{Mode::Dynamic, 256}}, {}},
        {"post_final_bloom_gluma", 3, {{Mode::Dynamic, 256}}, {}},
        {"post_final_edge_alpha_tmo_reinhard_luminance_store_luma", 4, {{Mode::Dynamic, 256}}, {}},
        // 0.02 from Setup, then the grain effect's Load sets its strength.
        {"post_grain", 2, {{Mode::Dynamic, 256}}, {{0, 16, 0.04f}, {0, 20, 0.0f}}},
        // 2-D text: the screen block, then the soft-edge group packed first.
        {"ui_default_text_small", 1, {{Mode::Dynamic, 256}, {Mode::Static, 256}}, {{0, 8, 10.0f}, {1, 0, 0.3f}, {1, 4, 0.7f}}},
        // Outlined: the outline group in the first entry, the soft edges in the second.
        {"ui_default_text_outlined_small",
         1,
         {{Mode::Dynamic, 256}, {Mode::Static, 256}},
         {{1, 0, 0.1f}, {1, 4, 0.35f}, {1, 8, 0.35f}, {1, 12, 0.6f}, {1, 32, 0.1f}, {1, 36, 0.7f}}},
        {"ui_default_text_outlined_rstencil", 1, {{Mode::Dynamic, 256}, {Mode::Static, 256}},
         {{1, 0, 0.2f}, {1, 12, 0.6f}, {1, 28, 1.0f}, {1, 32, 0.2f}, {1, 36, 0.6f}}},
        {"ui_text3d_outlined", 1, {{Mode::Root, 160}, {Mode::Static, 256}}, {{1, 4, 0.325f}, {1, 36, 0.7f}}},
        {"ui_sprite", 0, {{Mode::Dynamic, 256}, {Mode::Root, 48}}, {{0, 8, 10.0f}, {1, 0, 1.0f}, {1, 12, 1.0f}, {1, 44, 1.0f}}},
        {"ui_caret", 1, {{Mode::Dynamic, 256}, {Mode::Root, 48}}, {{0, 24, 1.0f}, {0, 28, 1.0f}}},
        {"ui_sprite_instanced", 0, {{Mode::Dynamic, 256}}, {}},
        {"ui_frame_32_wstencil", 1, {{Mode::Dynamic, 256}}, {{0, 12, 0.5f}}},
        {"screen_quad_colored", 0, {{Mode::Root, 16}}, {{0, 0, 1.0f}}},
        {"deferred_quad", 1, {}, {}},
        {"debug_default", 0, {{Mode::Root, 144}, {Mode::Static, 256}}, {{1, 0, 1.0f / 16777216.0f}}},
        {"world_block_selector", 0, {{Mode::Root, 144}, {Mode::Static, 256}}, {{1, 4, -10000.0f}}},
        {"debug_dynamic_instanced", 0, {{Mode::Root, 80}, {Mode::Static, 256}, {Mode::Root, 16}}, {{2, 12, 0.5f}}},
    };
    for (const MaterialLayout& layout : table) {
        const Graphics::CMaterial* pMaterial = CGpuWorld::Material(layout.name);
        // This and the buffer count below stop the whole test, because the lines after them would
        // follow a null pointer or index past the end of a list.
        ASSERT_NE(pMaterial, nullptr) << layout.name;
        EXPECT_EQ(pMaterial->m_textureSlots.size(), layout.textures) << layout.name;
        ASSERT_EQ(pMaterial->m_constantBuffers.size(), layout.buffers.size()) << layout.name;
        for (size_t i = 0; i < layout.buffers.size(); ++i) {
            Graphics::CConstantBuffer& buffer = *pMaterial->m_constantBuffers[i];
            const Buffer& expected = layout.buffers[i];
            // Both flags are compared for each buffer, so one with both set fails whichever mode
            // is expected.
            EXPECT_EQ(buffer.m_rootConstants != 0, expected.mode == Mode::Root) << layout.name << " " << i;
            EXPECT_EQ(buffer.m_static != 0, expected.mode == Mode::Static) << layout.name << " " << i;
            // A root-constant buffer counts 32-bit values once it is made.
            EXPECT_EQ(buffer.m_size, expected.mode == Mode::Root ? expected.bytes / 4 : expected.bytes)
                << layout.name << " " << i;
        }
        for (const Value& value : layout.values) {
            // The byte pointer makes the table's offsets count in bytes. An offset must leave room
            // for four bytes inside the buffer; nothing here checks that.
            const auto* pData = static_cast<const uint8_t*>(pMaterial->m_constantBuffers[value.buffer]->GetData());
            float stored = 0.0f;
            // Copying the bytes reads the float without assuming anything about the alignment or
            // type of the storage.
            std::memcpy(&stored, pData + value.offset, sizeof(stored));
            // The comparison allows a difference of four units in the last place, which suits
            // values such as 1/6 that a float cannot hold exactly.
            EXPECT_FLOAT_EQ(stored, value.value) << layout.name << " buffer " << value.buffer << " at " << value.offset;
        }
    }
}

}  // namespace
