/*
 * Checks how the ranges a shader declares turn into root parameters, and how numeric blend and
 * sampler codes turn into Vulkan state; no call here is handed a device. An instance is described
 * first, DescOf then points a description at its arrays, ParametersOf builds the parameter list
 * and ExpectParameters compares it in order. Defines and filter choices are set before Describe,
 * because the arrays read afterwards depend on them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/linear_arena.h"
#include "graphics/shader_screen_quad.h"
#include "graphics/shader_ui_sprite.h"
#include "graphics/shader_ui_text.h"
#include "graphics/vk_root_signature.h"
#include "graphics/vk_shader.h"

namespace {

using Graphics::RootParameter;

std::vector<RootParameter> ParametersOf(const Graphics::RootSignatureDesc& desc)
{
    std::vector<RootParameter> parameters;
    // The builder fills both lists, but the static samplers are dropped here; samplers are checked
    // through the instance and through ToVkSampler instead.
    std::vector<Graphics::StaticSampler> samplers;
    Graphics::BuildRootParameters(desc, parameters, samplers);
    return parameters;
}

// The description borrows the instance's arrays, so the instance has to outlive it. The unordered
// ranges keep their defaults.
Graphics::RootSignatureDesc DescOf(const Graphics::CShaderInstance& instance)
{
    Graphics::RootSignatureDesc desc;
    desc.constants = instance.m_constants.data();
    // Tables and root constants share one array, so its length is the sum of both counters.
    desc.constantCount = instance.m_constantTableCount + instance.m_rootConstantCount;
    desc.textures = instance.m_textures.data();
    desc.textureCount = instance.m_textureCount;
    desc.samplers = instance.m_samplers.data();
    desc.samplerCount = instance.m_samplerCount;
    return desc;
}

// The part of a parameter that is compared for each entry. Space and count are left out and
// checked singly where they matter.
struct Expected {
    Graphics::RootParameterKind kind;
    // A mask of stage bits: 1 is vertex, 16 is pixel and 0x1F is all five.
    uint8_t visibility;
    // Constants keep their register number, textures are moved up by 32 and unordered views by 64,
    // so equal register numbers of different kinds do not collide.
    uint32_t binding;
    uint32_t byteSize;
};

void ExpectParameters(const std::vector<RootParameter>& actual, const std::vector<Expected>& expected,
                      const char* name)
{
    // The loop indexes both lists by the expected size, so unequal lengths have to stop here.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].kind, expected[i].kind) << name << " parameter " << i;
        EXPECT_EQ(actual[i].visibility, expected[i].visibility) << name << " parameter " << i;
        EXPECT_EQ(actual[i].binding, expected[i].binding) << name << " parameter " << i;
        EXPECT_EQ(actual[i].byteSize, expected[i].byteSize) << name << " parameter " << i;
    }
}

class RootSignatureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The arena is shared by the whole process and another suite may already have created it,
        // so it gets its 64 MiB only when it has no block yet.
        if (CLinearArena::Get().m_block == nullptr) {
            CLinearArena::Get().Create(64u << 20);
        }
    }
};

TEST_F(RootSignatureTest, ParametersFollowConstantsThenUnorderedThenTexturesSplitByStage)
{
    // Three ranges give three parameters: the first gives one, the disabled one none and the last
    // two. Its size of 9 must come through unrounded.
    const Graphics::ShaderConstantRange constants[] = {
        {Graphics::kRangeTable, 0x1F, 1, 256, 0, 0},
        {Graphics::kRangeTable, 0x1F, 0, 256, 5, 0},         // disabled
        {Graphics::kRangeRootConstants, 0x11, 1, 9, 1, 3},   // vertex and pixel: two parameters, space forced to 0
    };
    const Graphics::ShaderUAVRange unordered[] = {{0x1F, 1, 2, 0}};
    // The last is read through an unordered-access view: a storage image at its unordered-access register.
    const Graphics::ShaderTextureRange textures[] = {{0, 16, 1, 0, 0}, {1, 0x1F, 2, 3, 0}, {1, 16, 1, 9, 0, 1}};
    Graphics::RootSignatureDesc desc;
    desc.constants = constants;
    desc.constantCount = 3;
    desc.unordered = unordered;
    desc.unorderedCount = 1;
    desc.textures = textures;
    desc.textureCount = 3;
    const std::vector<RootParameter> parameters = ParametersOf(desc);
    // Traced bindings: unordered register 2 becomes 66, texture registers 0 and 3 become 32 and
    // 35, and the texture read as a storage image at register 9 becomes 73, in the unordered
    // range.
    ExpectParameters(parameters,
                     {{Graphics::kParamConstantTable, 0x1F, 0, 0},
                      {Graphics::kParamPushConstants, 1, 1, 9},
                      {Graphics::kParamPushConstants, 16, 1, 9},
                      {Graphics::kParamUnorderedTable, 0x1F, 66, 0},
                      {Graphics::kParamTextureTable, 16, 32, 0},
                      {Graphics::kParamTextureTable, 0x1F, 35, 0},
                      {Graphics::kParamStorageImageTable, 16, 73, 0}},
                     "mixed");
    EXPECT_EQ(parameters[1].space, 0u);
    // A range of two textures stays one parameter with a count of 2 and is not split into two
    // bindings.
    EXPECT_EQ(parameters[5].count, 2u);
}

TEST_F(RootSignatureTest, EngineInstancesDescribeTheirTables)
{
    Graphics::CShaderUISprite plainSprite;
    plainSprite.Describe();
    ExpectParameters(ParametersOf(DescOf(plainSprite)),
                     {{Graphics::kParamConstantTable, 0x1F, 0, 0}, {Graphics::kParamPushConstants, 0x1F, 1, 48}},
                     "sprite");
    EXPECT_EQ(plainSprite.m_inputElementCount, 1u);
    EXPECT_EQ(plainSprite.m_samplerCount, 0u);

    Graphics::CShaderUISprite texturedSprite;
    // With instancing the 48 bytes of root constants disappear from the parameters, and the input
    // elements grow from one to six.
    texturedSprite.SetDefines({{"INSTANCED", ""}, {"TEXTURED", ""}});
    // Has to be set before Describe, which is expected to carry it into the sampler checked below.
    texturedSprite.m_samplerFilter = 0;
    texturedSprite.Describe();
    ExpectParameters(ParametersOf(DescOf(texturedSprite)),
                     {{Graphics::kParamConstantTable, 0x1F, 0, 0}, {Graphics::kParamTextureTable, 16, 32, 0}},
                     "instanced textured sprite");
    EXPECT_EQ(texturedSprite.m_inputElementCount, 6u);
    EXPECT_EQ(texturedSprite.m_samplers[0].filter, 0u);
    EXPECT_EQ(texturedSprite.m_samplers[0].address, 3u);

    Graphics::CShaderScreenQuad colouredQuad;
    colouredQuad.SetDefines({{"COLORED", ""}});
    colouredQuad.Describe();
    ExpectParameters(ParametersOf(DescOf(colouredQuad)), {{Graphics::kParamPushConstants, 0x1F, 0, 16}},
                     "coloured quad");

    // 160 bytes of vertex-stage root constants are more than a push-constant block holds: a ring-fed buffer.
    Graphics::CShaderUIText text3d;
    text3d.SetDefines({{"TEXT3D", ""}});
    text3d.Describe();
    ExpectParameters(ParametersOf(DescOf(text3d)),
                     {{Graphics::kParamRingConstants, 1, 0, 160},
                      {Graphics::kParamConstantTable, 0x1F, 1, 0},
                      {Graphics::kParamTextureTable, 16, 32, 0}},
                     "3-D text");
    EXPECT_EQ(text3d.m_inputElementCount, 8u);

    Graphics::CShaderUIText text;
    // Without TEXT3D the first block is an ordinary constant table for the vertex stage instead of
    // the 160 ring-fed bytes.
    text.Describe();
    ExpectParameters(ParametersOf(DescOf(text)),
                     {{Graphics::kParamConstantTable, 1, 0, 0},
                      {Graphics::kParamConstantTable, 0x1F, 1, 0},
                      {Graphics::kParamTextureTable, 16, 32, 0}},
                     "text");
}

TEST_F(RootSignatureTest, BlendModesAndSamplers)
{
    // Comparing raw bytes works because this Vulkan structure is eight 32-bit members with no
    // padding between them.
    const auto same = [](const VkPipelineColorBlendAttachmentState& a, const VkPipelineColorBlendAttachmentState& b) {
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    };
    EXPECT_TRUE(same(Graphics::BlendAttachment(4, 0xF), Graphics::BlendAttachment(1, 0xF)));
    EXPECT_FALSE(same(Graphics::BlendAttachment(2, 0xF), Graphics::BlendAttachment(1, 0xF)));
    const VkPipelineColorBlendAttachmentState zero{};
    // Mode 5 ignores even the write mask passed in: 0xF comes back as 0, so such an attachment
    // writes no channel.
    EXPECT_TRUE(same(Graphics::BlendAttachment(5, 0xF), zero));
    // The mask 0x7 lets red, green and blue through and leaves alpha unwritten; the mode has to
    // hand it on unchanged.
    const VkPipelineColorBlendAttachmentState subtract = Graphics::BlendAttachment(3, 0x7);
    EXPECT_EQ(subtract.colorBlendOp, VK_BLEND_OP_SUBTRACT);
    EXPECT_EQ(subtract.dstAlphaBlendFactor, VK_BLEND_FACTOR_ZERO);
    EXPECT_EQ(subtract.colorWriteMask, 0x7u);
    EXPECT_EQ(Graphics::BlendAttachment(0, 0xF).blendEnable, VK_FALSE);

    struct Filter {
        uint32_t code;
        VkFilter min;
        VkFilter mag;
        VkSamplerMipmapMode mip;
    };
    // Codes 2 and 22 are mirror images in min and mag, so swapping the two would be noticed. Code
    // 99 shows the fallback to nearest for a code that is not known.
    const Filter filters[] = {
        {0, VK_FILTER_NEAREST, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST},
        {2, VK_FILTER_NEAREST, VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_NEAREST},
        {7, VK_FILTER_LINEAR, VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR},
        {16, VK_FILTER_LINEAR, VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR},  // comparison form of 7
        {22, VK_FILTER_LINEAR, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST},
        {99, VK_FILTER_NEAREST, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST},
    };
    for (const Filter& f : filters) {
        Graphics::ShaderSampler sampler;
        sampler.filter = f.code;
        // Address code 9 has to come out as repeat, whatever the filter is.
        sampler.address = 9;
        const VkSamplerCreateInfo info = Graphics::ToVkSampler(sampler, true, 16.0f);
        EXPECT_EQ(info.minFilter, f.min) << f.code;
        EXPECT_EQ(info.magFilter, f.mag) << f.code;
        EXPECT_EQ(info.mipmapMode, f.mip) << f.code;
        EXPECT_EQ(info.addressModeU, VK_SAMPLER_ADDRESS_MODE_REPEAT) << f.code;
    }
    Graphics::ShaderSampler anisotropic;
    anisotropic.filter = 8;
    anisotropic.maxAnisotropy = 32;
    // The requested 32 is cut to the limit of 16 passed as the last argument. With the second
    // argument false, anisotropy stays off although the filter is the same.
    EXPECT_EQ(Graphics::ToVkSampler(anisotropic, true, 16.0f).maxAnisotropy, 16.0f);
    EXPECT_EQ(Graphics::ToVkSampler(anisotropic, false, 16.0f).anisotropyEnable, VK_FALSE);
}

}  // namespace
