/*
 * Tests how a material hands its resources to a shader, first by bookkeeping alone and then by
 * drawn pixels. The binding tests fill a shader's tables by hand and check which table row or root
 * index each buffer and texture gets. The interface tests take materials by name from the shared
 * GPU world, write their constants directly, draw quads into a 32 × 32 canvas inside RenderFrame
 * and read the pixels back after it. Because those materials outlive a test, the screen scale, and
 * whatever texture or rectangle was changed, is put back after the frame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/hash_name.h"
#include "core/linear_arena.h"
#include "graphics/constant_buffer.h"
#include "graphics/mat_ui_sprite.h"
#include "graphics/mat_ui_text.h"
#include "graphics/material.h"
#include "graphics/mesh_data.h"
#include "graphics/shader_instance.h"
#include "graphics/texture.h"
#include "graphics/vk_mesh_renderer.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_texture.h"
#include "resources/font_file.h"
#include "resources/resource_pack.h"
#include "support/gpu_world.h"

namespace {

using TestSupport::CGpuWorld;

// Records the root-parameter index each Bind is given.
class CRecordingBuffer final : public Graphics::CConstantBuffer {
public:
    // Takes one root parameter: notes the current index and moves the caller's counter on, so the
    // next resource bound gets the following one.
    void Bind(uint32_t* pRootIndex) override { m_bound.push_back((*pRootIndex)++); }
    void* GetData() override { return nullptr; }
    std::vector<uint32_t> m_bound;
};

class CRecordingTexture final : public Graphics::CTexture {
public:
    void Bind(uint32_t* pRootIndex) override { m_bound.push_back((*pRootIndex)++); }
    std::vector<uint32_t> m_bound;
};

// A description without a backend: binding it does nothing, its tables drive the walk.
class CTableShader final : public Graphics::CShaderInstance {
public:
    void Describe() override {}
};

TEST(MaterialBinding, BuffersTakeTheRangeOffsetsOfTheShadersTables)
{
    // The arena is shared by the whole process, so it is created only if no earlier test has done
    // so; 256u << 20 is 256 MiB.
    if (CLinearArena::Get().m_block == nullptr) {
        CLinearArena::Get().Create(256u << 20);  // the buffers are placed in the arena
    }
    // Registered objects live in the arena for the whole process, as the game's do (the registries are walked
    // until the end).
    CTableShader& shader = *CLinearArena::Get().New<CTableShader>();
    // One root-constant range and two table ranges. The checks below expect buffer i to be tied to
    // row i whichever kind the row is.
    shader.m_constants = {{Graphics::kRangeRootConstants, 0x1F, 1, 16, 0, 0},
                          {Graphics::kRangeTable, 0x1F, 1, 256, 1, 0},
                          {Graphics::kRangeTable, 0x10, 1, 256, 2, 0}};
    // Create finds the shader through m_shaderKey, so the registration has to come first and under
    // the same hashed name.
    ASSERT_TRUE(Resources::CResourcePack::Get().RegisterShader(&shader, HashName("test_three_ranges")));
    Graphics::CMaterial material;
    material.m_shaderKey = HashName("test_three_ranges");
    material.m_constantBufferCount = 3;
    material.Create();
    ASSERT_EQ(material.m_shader, &shader);
    ASSERT_EQ(material.m_constantBuffers.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(material.m_constantBuffers[i]->m_rangeOffset, i);
        // The buffers hold addresses inside m_constants, so the vector must not grow or be
        // reassigned while the material is in use.
        EXPECT_EQ(material.m_constantBuffers[i]->m_rangeEntry, &shader.m_constants[i]);
    }
    // The material goes first because its buffers still point into the shader's table.
    material.Destroy();
    shader.Release();
}

TEST(MaterialBinding, EmptySlotsBindNothingAndKeepTheRootIndex)
{
    // This shader is never registered: the test sets m_shader and the slots itself and skips
    // Create, so only the walk in Apply is under test.
    CTableShader shader;
    shader.m_constants = {{Graphics::kRangeRootConstants, 0x1F, 1, 16, 0, 0}, {Graphics::kRangeTable, 0x1F, 1, 256, 1, 0}};
    shader.m_unordered = {{0x01, 1, 0, 0}};
    shader.m_textures = {{0, 0x10, 1, 0, 0}, {0, 0x10, 1, 1, 0}, {0, 0x10, 1, 2, 0}};
    CRecordingBuffer buffers[2];
    CRecordingTexture first;
    CRecordingTexture third;
    Graphics::CMaterial material;
    material.m_shader = &shader;
    material.m_constantBuffers = {&buffers[0], &buffers[1]};
    material.m_unorderedSlots = {nullptr};
    material.m_textureSlots = {&first, nullptr, &third};
    // The root index runs on through buffers, unordered slots and textures: the buffers take 0 and
    // 1, the null unordered slot leaves it at 2, the first texture takes 2, the null second leaves
    // it at 3 and the third takes 3.
    material.Apply();
    EXPECT_EQ(buffers[0].m_bound, std::vector<uint32_t>{0});
    EXPECT_EQ(buffers[1].m_bound, std::vector<uint32_t>{1});
    EXPECT_EQ(first.m_bound, std::vector<uint32_t>{2});
    // The empty unordered-access slot and the empty second texture slot take no parameter.
    EXPECT_EQ(third.m_bound, std::vector<uint32_t>{3});
    // A material without its shader instance binds nothing at all.
    material.m_shader = nullptr;
    material.Apply();
    // Still one entry, the one from the first Apply.
    EXPECT_EQ(buffers[0].m_bound.size(), 1u);
}

// A sprite quad as the toolkit builds it.
struct SpriteQuad : TestSupport::CHostMesh {
    SpriteQuad()
    {
        // Each vertex is x, y, u, v, four floats or 16 bytes. v runs against y: the corners at y =
        // -0.5 have v = 1.
        const float corners[16] = {-0.5f, -0.5f, 0, 1, 0.5f, -0.5f, 1, 1, 0.5f, 0.5f, 1, 0, -0.5f, 0.5f, 0, 0};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        Make(Graphics::kTopologyTriangles, corners, 4, 16, indices, 6, 2);
    }
};

class InterfaceMaterials : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CGpuWorld::Get().Ready()) << "no Vulkan device or no baked package";
        CGpuWorld::Get().MakeCurrent();
    }
};

// Both draws are recorded from one material before the frame ends. If a draw only referred to the
// material's current values, the left half would come out with the second draw's texture, tint and
// position.
TEST_F(InterfaceMaterials, EachDrawKeepsTheTextureColourAndRectangleItWasAppliedWith)
{
    CGpuWorld& world = CGpuWorld::Get();
    auto* pCaret = dynamic_cast<Graphics::CMatUISprite*>(CGpuWorld::Material("ui_caret"));
    ASSERT_NE(pCaret, nullptr);
    ASSERT_NE(pCaret->m_textureAdjust, nullptr);
    Graphics::CTexture* pOwnTexture = pCaret->Texture(0);
    SpriteQuad quad;
    quad.renderer.m_material = pCaret;
    Graphics::CVkRenderTexture& canvas = *world.m_canvas;
    // Left half red from the first swatch, right half blue from the second, then a grey tint over the right half
    // of the second draw's rectangle: every value changes between the two draws of one frame.
    // The screen scale follows the active viewport when the material is made and resized; here it is the canvas's.
    const float backBufferScale[2] = {pCaret->m_screenScale[0], pCaret->m_screenScale[1]};
    world.RenderFrame([&] {
        canvas.BeginRender(Graphics::kClearColour | Graphics::kClearDepth | Graphics::kClearStencil, 0, nullptr);
        // 2 / 32 turns canvas pixels into clip space, where the 32 pixels span -1 to 1.
        pCaret->m_screenScale[0] = 2.0f / 32;
        pCaret->m_screenScale[1] = 2.0f / 32;
        // A size of 1.6 covers 16 pixels and 3.2 covers 32, so a shift of -8 from the centre fills
        // columns 0 to 15 over the full height. The last four values are the tint.
        const float left[12] = {1.6f, 0, 0, 3.2f, -8, 0, 0, 0, 1, 1, 1, 1};
        std::memcpy(pCaret->m_spriteConstants, left, sizeof(left));
        pCaret->SetTexture(0, world.m_swatches[0]->ColourTexture(0));
        quad.renderer.Draw(false);
        const float right[12] = {1.6f, 0, 0, 3.2f, 8, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1};
        std::memcpy(pCaret->m_spriteConstants, right, sizeof(right));
        pCaret->SetTexture(0, world.m_swatches[1]->ColourTexture(0));
        pCaret->m_textureAdjust[2] = 0.5f;
        quad.renderer.Draw(false);
        canvas.EndRender();
    });
    // The caret material is shared, so its own texture, its scale and its full rectangle go back
    // before any check can end the test.
    pCaret->SetTexture(0, pOwnTexture);
    pCaret->m_screenScale[0] = backBufferScale[0];
    pCaret->m_screenScale[1] = backBufferScale[1];
    pCaret->m_textureAdjust[2] = 1.0f;
    const std::vector<uint8_t> rgba = world.ReadColour(canvas.ColourTexture(0), 32, 32, 4);
    ASSERT_EQ(rgba.size(), 32u * 32 * 4);
    // Row 16, column 4, well inside the left half; the right sample is column 28 of the same row.
    // Four bytes make a pixel.
    const uint8_t* leftPixel = &rgba[(16 * 32 + 4) * 4];
    const uint8_t* rightPixel = &rgba[(16 * 32 + 28) * 4];
    EXPECT_EQ(leftPixel[0], 255);
    EXPECT_EQ(leftPixel[2], 0);
    EXPECT_EQ(rightPixel[0], 0);
    // Blue at a tint of 0.5 is 127.5 of 255, so either rounding is accepted.
    EXPECT_NEAR(rightPixel[2], 128, 1);
}

TEST_F(InterfaceMaterials, AWriteStencilSpriteClipsTheReadStencilSpriteDrawnAfterThePush)
{
    CGpuWorld& world = CGpuWorld::Get();
    auto* pMask = dynamic_cast<Graphics::CMatUISprite*>(CGpuWorld::Material("ui_sprite_wstencil"));
    auto* pClipped = dynamic_cast<Graphics::CMatUISprite*>(CGpuWorld::Material("ui_sprite_rstencil"));
    ASSERT_NE(pMask, nullptr);
    ASSERT_NE(pClipped, nullptr);
    // Positions only, 8 bytes a vertex: colour comes from the sprite constants and no texture
    // coordinates are supplied.
    const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    TestSupport::CHostMesh quad;
    quad.Make(Graphics::kTopologyTriangles, corners, 4, 8, indices, 6, 2);
    Graphics::CVkRenderTexture& canvas = *world.m_canvas;
    // Writes a centred square of the given size with no shift, in the given red and green with
    // blue 0 and alpha 1.
    auto setSprite = [](Graphics::CMatUISprite& material, float size, float red, float green) {
        const float sprite[12] = {size, 0, 0, size, 0, 0, 0, 0, red, green, 0, 1};
        std::memcpy(material.m_spriteConstants, sprite, sizeof(sprite));
        material.m_screenScale[0] = 2.0f / 32;
        material.m_screenScale[1] = 2.0f / 32;
    };
    world.RenderFrame([&] {
        canvas.BeginRender(Graphics::kClearAll, 0, nullptr);
        // The mask: the middle 16 × 16 pixels, into the stencil only.
        setSprite(*pMask, 1.6f, 0, 1);
        quad.renderer.m_material = pMask;
        quad.renderer.Draw(false);
        world.Backend().PushStencilRef();
        // The whole canvas in red, drawn only where the mask raised the stencil to the new reference.
        setSprite(*pClipped, 3.2f, 1, 0);
        quad.renderer.m_material = pClipped;
        quad.renderer.Draw(false);
        // Balances the push, so later draws on this backend start from the earlier reference.
        world.Backend().PopStencilRef();
        canvas.EndRender();
    });
    // Resizing works the screen scale out again from the active viewport, which undoes the canvas
    // scale set by setSprite.
    for (Graphics::CMatUISprite* pMaterial : {pMask, pClipped}) {
        pMaterial->OnResize(nullptr);
    }
    const std::vector<uint8_t> rgba = world.ReadColour(canvas.ColourTexture(0), 32, 32, 4);
    ASSERT_EQ(rgba.size(), 32u * 32 * 4);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            // The 16-pixel mask is centred in 32, so it covers 8 to 23 on both axes.
            const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
            const uint8_t* pixel = &rgba[(y * 32 + x) * 4];
            ASSERT_EQ(pixel[0], inside ? 255 : 0) << x << "," << y;
            // The mask was given green 1, so a zero here shows that it wrote no colour.
            ASSERT_EQ(pixel[1], 0) << x << "," << y;
        }
    }
}

TEST_F(InterfaceMaterials, AGlyphDrawsFromTheFontsDistanceField)
{
    CGpuWorld& world = CGpuWorld::Get();
    auto* pText = dynamic_cast<Graphics::CMatUIText*>(CGpuWorld::Material("ui_default_text_default"));
    ASSERT_NE(pText, nullptr);
    ASSERT_EQ(pText->Texture(0), world.m_fontAtlas);
    UI::FontFileContents font;
    ASSERT_TRUE(UI::ReadUfaFile("../Resources/Fonts/Iceland/Iceland-Regular.ufa", font, nullptr));
    const UI::GlyphRecord& glyph = font.slots[UI::SlotOfCode('H')];

    // These corners run from 0 to 1, not around the centre. The instance scales them by 24 and
    // moves them by -12, giving -12 to 12 about the centre, or pixels 4 to 27.
    const float corners[16] = {0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    TestSupport::CHostMesh glyphs;
    // The 56 is the byte size of one instance row, the 14 floats built below: texture rectangle,
    // colour, 2 × 2 scale and offset.
    glyphs.Make(Graphics::kTopologyTriangles, corners, 4, 16, indices, 6, 2, 56, 1);
    Graphics::CVkMeshRenderer& renderer = glyphs.renderer;
    renderer.m_material = pText;
    // The glyph's cell over the middle 24 × 24 pixels of the canvas, in white.
    const float instance[14] = {glyph.u, 1 - (glyph.v + glyph.vHeight), glyph.uWidth, glyph.vHeight, 1, 1, 1, 1,
                                24, 0, 0, 24, -12, -12};
    const float backBufferScale[2] = {pText->m_screenScale[0], pText->m_screenScale[1]};
    Graphics::CVkRenderTexture& canvas = *world.m_canvas;
    world.RenderFrame([&] {
        canvas.BeginRender(Graphics::kClearColour | Graphics::kClearDepth | Graphics::kClearStencil, 0, nullptr);
        pText->m_screenScale[0] = 2.0f / 32;
        pText->m_screenScale[1] = 2.0f / 32;
        // AddInstance returns the memory for one row, which has to be filled before Draw(true)
        // uses it.
        std::memcpy(renderer.AddInstance(), instance, sizeof(instance));
        renderer.Draw(true);
        canvas.EndRender();
    });
    pText->m_screenScale[0] = backBufferScale[0];
    pText->m_screenScale[1] = backBufferScale[1];
    const std::vector<uint8_t> rgba = world.ReadColour(canvas.ColourTexture(0), 32, 32, 4);
    ASSERT_EQ(rgba.size(), 32u * 32 * 4);
    // An H: lit pixels in both halves, about as many in each, and its cell far from filled.
    uint32_t lit[2] = {};
    for (uint32_t y = 4; y < 28; ++y) {
        for (uint32_t x = 4; x < 28; ++x) {
            // The text is white, so red alone tells lit from unlit.
            if (rgba[(y * 32 + x) * 4] > 128) {
                ++lit[x < 16 ? 0 : 1];
            }
        }
    }
    EXPECT_GT(lit[0], 20u);
    EXPECT_GT(lit[1], 20u);
    // Three quarters of the 576-pixel cell is 432; a solid block would exceed it.
    EXPECT_LT(lit[0] + lit[1], 24u * 24 * 3 / 4);
    // The tolerance is a quarter of the left count: with 100 lit on the left, 75 to 125 may be lit
    // on the right.
    EXPECT_NEAR(static_cast<double>(lit[0]), static_cast<double>(lit[1]), 0.25 * lit[0]);
    // Outside the cell nothing is drawn.
    EXPECT_EQ(rgba[(1 * 32 + 1) * 4], 0);
}

}  // namespace
