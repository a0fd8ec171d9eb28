/*
 * Turns small HLSL sources into SPIR-V through the shader compiler and checks both the words that
 * come out and the way a failure ends the process. The successful cases go through the local
 * Compile helper, which fixes the include folder, flags and shader model, and then look at the
 * code array and the reported vertex inputs. The failing cases run in a child process, because a
 * bad stage exits instead of returning, and leave a log on disk that the parent reads afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <sstream>
#include <string>

#include "core/fatal_exit.h"
#include "graphics/vk_shader_compiler.h"
#include "support/temp_folder.h"

namespace {

// SCALE is not declared in the source, so this text compiles only when the caller passes a SCALE
// define. The registers are deliberately not zero and differ between texture, sampler and buffer.
constexpr const char* kGoodPixel = R"(
Texture2D g_texture : register(t3);
SamplerState g_sampler : register(s1);
cbuffer Frame : register(b2) { float4 g_tint; };
float4 PShader(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target
{
    return g_texture.Sample(g_sampler, uv) * g_tint * SCALE;
}
)";

// The digit at the end of INSTMATRIX1 matters: the input is expected back as semantic INSTMATRIX
// with index 1, while the two semantics without a digit come back with index 0.
constexpr const char* kGoodVertex = R"(
struct Input { float2 position : POSITION; float4 colour : INSTCOLOR; float4 row : INSTMATRIX1; };
float4 VShader(Input input, uint id : SV_VertexID) : SV_Position
{
    return float4(input.position, 0, 1) * input.colour + input.row + id;
}
)";

// A file that cannot be opened gives an empty string here, so a missing log shows up as a failed
// search for its message.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The length is taken with strlen, so the source must end in a null character. Defines may be
// null; otherwise the list needs a closing pair of null pointers, since no count is passed. A null
// logPath is used by the cases that expect success.
bool Compile(const char* source, const char* entry, uint32_t stage, const Graphics::ShaderMacro* defines,
             const char* logPath, Graphics::ShaderByteCode& out)
{
    Graphics::CVkShaderCompiler compiler;
    return compiler.Compile(source, std::strlen(source), entry, "../Resources/Shaders/", defines, logPath,
                            Graphics::kInstanceCompileFlags, stage, Graphics::kShaderModel5_0, out);
}

// The second argument of ShaderProfile selects the version text and the first the prefix, and each
// is left out on its own when unknown: stage 64 gives a bare "5_0", and model 9 gives a bare
// "hs_". A value that is not one single stage has index -1.
TEST(ShaderCompiler, ProfilesAndStageIndexes)
{
    EXPECT_EQ(Graphics::ShaderProfile(Graphics::kStageVertex, 1), "vs_5_0");
    EXPECT_EQ(Graphics::ShaderProfile(Graphics::kStagePixel, 0), "ps_5_1");
    EXPECT_EQ(Graphics::ShaderProfile(Graphics::kStageCompute, 6), "cs_1_0");
    EXPECT_EQ(Graphics::ShaderProfile(64, 1), "5_0");
    EXPECT_EQ(Graphics::ShaderProfile(Graphics::kStageHull, 9), "hs_");
    EXPECT_EQ(Graphics::ShaderStageIndex(Graphics::kStageGeometry), 3);
    EXPECT_EQ(Graphics::ShaderStageIndex(3), -1);
}

TEST(ShaderCompiler, CompilesHlslToSpirvWithDefinesAndVertexSemantics)
{
    const Graphics::ShaderMacro defines[] = {{"SCALE", "2.0"}, {nullptr, nullptr}};
    Graphics::ShaderByteCode pixel;
    ASSERT_TRUE(Compile(kGoodPixel, "PShader", Graphics::kStagePixel, defines, nullptr, pixel));
    ASSERT_GE(pixel.code.size(), 5u);
    EXPECT_EQ(pixel.code[0], 0x07230203u);  // the SPIR-V magic

    Graphics::ShaderByteCode vertex;
    ASSERT_TRUE(Compile(kGoodVertex, "VShader", Graphics::kStageVertex, nullptr, nullptr, vertex));
    // Every input with a semantic reports its location; the vertex id is a system value and has none.
    ASSERT_EQ(vertex.inputs.size(), 3u);
    bool seen[3] = {};
    for (const Graphics::ShaderInputLocation& input : vertex.inputs) {
        if (input.semantic == "POSITION" && input.index == 0) seen[0] = true;
        if (input.semantic == "INSTCOLOR" && input.index == 0) seen[1] = true;
        if (input.semantic == "INSTMATRIX" && input.index == 1) seen[2] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    // The HLSL-only decorations are gone: no OpDecorateString (5632) is left.
    for (size_t at = 5; at < vertex.code.size(); at += vertex.code[at] >> 16) {
        ASSERT_NE(vertex.code[at] >> 16, 0u);
        EXPECT_NE(vertex.code[at] & 0xFFFF, 5632u);
    }
}

// What the game's shaders declare compiles to code the validator accepts, as the shader cache checks every entry:
// push-constant blocks given a register (which must carry no binding) and buffers the shader writes (storage
// buffers, not the uniform blocks older SPIR-V marked as buffers).
TEST(ShaderCompiler, PushConstantsAndWrittenBuffersCompileToValidSpirv)
{
    constexpr const char* kPushConstants = R"(
[[vk::push_constant]] cbuffer Step : register(b0) { float2 g_texel; };
Texture2D g_picture : register(t0);
SamplerState g_sampler : register(s0);
float4 PShader(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target
{
    return g_picture.SampleLevel(g_sampler, uv + g_texel, 0);
}
)";
    constexpr const char* kWrittenBuffer = R"(
RWStructuredBuffer<float> g_values : register(u0);
float4 VShader(uint id : SV_VertexID) : SV_Position
{
    g_values[id] = g_values[id] + 1.0;
    return float4(g_values[id], 0, 0, 1);
}
)";
    Graphics::ShaderByteCode pixel;
    ASSERT_TRUE(Compile(kPushConstants, "PShader", Graphics::kStagePixel, nullptr, nullptr, pixel));
    EXPECT_TRUE(Graphics::CShaderCache::IsValidSpirv(pixel.code));
    Graphics::ShaderByteCode vertex;
    ASSERT_TRUE(Compile(kWrittenBuffer, "VShader", Graphics::kStageVertex, nullptr, nullptr, vertex));
    EXPECT_TRUE(Graphics::CShaderCache::IsValidSpirv(vertex.code));
}

using ShaderCompilerDeathTest = ::testing::Test;

TEST_F(ShaderCompilerDeathTest, AFailedStageWritesItsLogAndEndsWithTheStageCode)
{
    TestSupport::CTempFolder folder;
    struct Case {
        const char* name;
        const char* source;
        uint32_t stage;
        uint32_t code;
        const char* message;
    };
    const Case cases[] = {
        {"pixel error", "float4 PShader() : SV_Target { return undefinedThing; }", Graphics::kStagePixel,
         App::kFatalShaderCompile + 4, "undefinedThing"},
        // Warnings are errors.
        {"pixel warning", "#pragma once\nfloat4 PShader() : SV_Target { return 1; }", Graphics::kStagePixel,
         App::kFatalShaderCompile + 4, "WARNING"},
        {"vertex error", "float4 VShader() : SV_Position { return float3(1, 2); }", Graphics::kStageVertex,
         App::kFatalShaderCompile + 0, "ERROR"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path log = folder.Path() / (std::string("Shader") + c.name + ".txt");
        const char* entry = c.stage == Graphics::kStageVertex ? "VShader" : "PShader";
        // EXPECT_EXIT runs the block in a child process, so nothing stored in out reaches the
        // parent. The exit status and the text on standard error are compared there, and the log
        // survives because it is a real file.
        EXPECT_EXIT(
            {
                Graphics::ShaderByteCode out;
                Compile(c.source, entry, c.stage, nullptr, log.c_str(), out);
            },
            ::testing::ExitedWithCode(App::FatalExitStatus(c.code)), "fatal error")
            << c.name;
        EXPECT_NE(ReadText(log).find(c.message), std::string::npos) << c.name << ": " << ReadText(log);
    }
    // A log file that cannot be opened ends with its own code.
    const std::string unwritable = (folder.Path() / "missing-folder" / "Shader.txt").string();
    // The folder in this path was not created, so opening the log fails. The source is the first
    // failing case again, which shows that the log's own code takes the place of the stage's code.
    EXPECT_EXIT(
        {
            Graphics::ShaderByteCode out;
            Compile(cases[0].source, "PShader", Graphics::kStagePixel, nullptr, unwritable.c_str(), out);
        },
        ::testing::ExitedWithCode(App::FatalExitStatus(App::kFatalShaderLogFile)), "fatal error");
}

}  // namespace
