#pragma once
// Shader compilation: one HLSL stage's source text in, the stage's byte code out. Includes are read from the
// resource package as "Shader:" + the name the directive wrote. A stage that does not compile ends the process
// after its compiler message has been written to the instance's log file. Main thread, during the resource pass.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Graphics {

enum ShaderStage : uint32_t {
    kStageVertex = 1,
    kStageHull = 2,
    kStageDomain = 4,
    kStageGeometry = 8,
    kStagePixel = 16,
    kStageCompute = 32,
};

// Index into the model texts "5_1", "5_0", "4_1", "4_0", "3_0", "2_0", "1_0"; the game uses 1 ("5_0").
using ShaderModel = uint32_t;
inline constexpr ShaderModel kShaderModel5_0 = 1;

// The engine's compile flags.
enum ShaderCompileFlag : uint32_t {
    kCompileSkipOptimization = 1,
    kCompileRowMajor = 2,
    kCompileColumnMajor = 4,
    kCompileStrictness = 8,
    kCompileOptimizationLevel0 = 16,
    kCompileOptimizationLevel1 = 32,
    kCompileOptimizationLevel2 = 64,
    kCompileOptimizationLevel3 = 128,
    kCompileWarningsAreErrors = 256,
};
// What every shader instance passes: column-major matrices, strictness, full optimisation, warnings as errors.
inline constexpr uint32_t kInstanceCompileFlags = 0x18C;

// One define: a name and a value; a list ends with an entry whose name is null.
struct ShaderMacro {
    const char* name = nullptr;
    const char* value = nullptr;
};

// Where a vertex stage reads one input: its semantic (upper case, index split off) and the location it got.
struct ShaderInputLocation {
    std::string semantic;
    uint32_t index = 0;
    uint32_t location = 0;
};

// One compiled stage: SPIR-V words, and for a vertex stage the locations of its inputs.
struct ShaderByteCode {
    std::vector<uint32_t> code;
    std::vector<ShaderInputLocation> inputs;
    size_t Size() const { return code.size() * sizeof(uint32_t); }
};

// "vs_", "hs_", "ds_", "gs_", "ps_", "cs_" and the model text; an unknown stage has no prefix, an unknown model
// no suffix.
std::string ShaderProfile(uint32_t stage, ShaderModel model);
// 0 vertex ... 5 compute, or -1 for anything that is not one stage.
int ShaderStageIndex(uint32_t stage);
// Writes the text to the file, replacing what was there; a file that cannot be opened ends the process.
void WriteShaderLog(const char* path, const char* text, size_t length);

class CShaderCompiler {
public:
    CShaderCompiler() = default;
    virtual ~CShaderCompiler() = default;
    CShaderCompiler(const CShaderCompiler&) = delete;
    CShaderCompiler& operator=(const CShaderCompiler&) = delete;

    // Compiles one stage. A stage with a compiler message is fatal (the message goes to the log path when one is
    // given); a failure without a message answers false with no byte code.
    virtual bool Compile(const char* source, size_t size, const char* entryPoint, const char* sourceName,
                         const ShaderMacro* defines, const char* logPath, uint32_t flags, uint32_t stage,
                         ShaderModel model, ShaderByteCode& out) = 0;
};

}  // namespace Graphics
