/*
 * Compiles one HLSL stage to SPIR-V with glslang and reads back where its inputs were placed.
 * Compile first preprocesses the source to make a cache key; on a hit it returns the stored code,
 * otherwise it parses, links, maps bindings, generates SPIR-V, strips it and stores the result.
 * The key pass and the real pass share Preamble, Configure and kMessages, so the key describes the
 * same input that is compiled. A failure with a message writes the log and ends the process, while
 * one without any message returns false to the caller.
 */
#include "graphics/vk_shader_compiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <glslang/build_info.h>
#include <spirv-tools/libspirv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/service_locator.h"
#include "core/fatal_exit.h"
#include "core/linear_arena.h"
#include "core/md5.h"
#include "graphics/shader_cache.h"
#include "resources/resource_pack.h"

namespace Graphics {

namespace {

// ShaderProfile indexes this table with the numeric model value, so the order must follow that of
// the ShaderModel values.
constexpr const char* kModelTexts[] = {"5_1", "5_0", "4_1", "4_0", "3_0", "2_0", "1_0"};

// SPIR-V opcodes and decorations the compiler reads or strips.
constexpr uint32_t kOpExtension = 10;
// An instruction's first word holds the opcode in its low 16 bits and the word count, that first
// word included, in its high 16 bits. The storage class of a variable is in word 3.
constexpr uint32_t kOpVariable = 59;
constexpr uint32_t kOpDecorate = 71;
constexpr uint32_t kOpDecorateId = 332;
constexpr uint32_t kOpDecorateString = 5632;
constexpr uint32_t kOpMemberDecorateString = 5633;
// For the decorate instructions, word 1 is the decorated id, word 2 one of these decorations, and
// any operands start at word 3.
constexpr uint32_t kDecorationLocation = 30;
constexpr uint32_t kDecorationBinding = 33;
constexpr uint32_t kDecorationDescriptorSet = 34;
constexpr uint32_t kDecorationCounterBuffer = 5634;
constexpr uint32_t kDecorationUserSemantic = 5635;
constexpr uint32_t kStorageInput = 1;
constexpr uint32_t kStoragePushConstant = 9;

// Reads one include from the package, under "Shader:" and the name exactly as the directive wrote it; the
// including file's folder plays no part. A missing entry ends the process (the package's Open does that).
class CVkShaderIncluder final : public glslang::TShader::Includer {
public:
    IncludeResult* includeLocal(const char* headerName, const char* /*includerName*/, size_t /*depth*/) override
    {
        return Open(headerName);
    }
    IncludeResult* includeSystem(const char* headerName, const char* /*includerName*/, size_t /*depth*/) override
    {
        return Open(headerName);
    }
    // Frees both allocations made by Open. The result object does not own its text, so the buffer
    // travels in userData to be found again here.
    void releaseInclude(IncludeResult* result) override
    {
        if (result != nullptr) {
            delete[] static_cast<char*>(result->userData);
            delete result;
        }
    }

private:
    // The length handed to glslang is the number of bytes actually read, not the stream's size.
    // The extra byte keeps the text zero-terminated. The result belongs to glslang until it calls
    // releaseInclude.
    static IncludeResult* Open(const char* headerName)
    {
        Resources::CResourceStream stream;
        Resources::CResourcePack::Get().Open(headerName, Resources::ResourceKind::Shader, stream);
        const size_t size = static_cast<size_t>(stream.m_size);
        auto* data = new char[size + 1];
        const size_t read = Resources::CResourceStream::Read(data, 1, size, &stream);
        stream.Close();
        data[read] = '\0';
        return new IncludeResult(headerName, data, read, data);
    }
};

// A stage value not listed here is compiled as compute, so a wrong value is not rejected at this
// point.
EShLanguage LanguageOf(uint32_t stage)
{
    switch (stage) {
    case kStageVertex: return EShLangVertex;
    case kStageHull: return EShLangTessControl;
    case kStageDomain: return EShLangTessEvaluation;
    case kStageGeometry: return EShLangGeometry;
    case kStagePixel: return EShLangFragment;
    default: return EShLangCompute;
    }
}

// Decodes a SPIR-V string: four characters to a word, lowest byte first, ended by a zero byte. The
// word 0x00005655 gives 0x55 'U', then 0x56 'V', then stops at the zero. Without a terminator the
// text ends at the word index end, which keeps the read within the instruction.
std::string LiteralString(const std::vector<uint32_t>& code, size_t first, size_t end)
{
    std::string text;
    for (size_t i = first; i < end; ++i) {
        for (int b = 0; b < 4; ++b) {
            const char c = static_cast<char>((code[i] >> (8 * b)) & 0xFF);
            if (c == '\0') {
                return text;
            }
            text.push_back(c);
        }
    }
    return text;
}

// The push-constant blocks of a module: the register the HLSL gives them becomes a binding the compiler writes on
// them, which no push-constant block may carry.
std::unordered_set<uint32_t> PushConstantIds(const std::vector<uint32_t>& code, size_t first)
{
    std::unordered_set<uint32_t> ids;
    for (size_t at = first; at < code.size();) {
        const uint32_t count = code[at] >> 16;
        // A count of zero would never advance, and one past the end would read outside the module.
        // Either ends the walk with the ids found so far.
        if (count == 0 || at + count > code.size()) {
            break;
        }
        if ((code[at] & 0xFFFF) == kOpVariable && count >= 4 && code[at + 3] == kStoragePushConstant) {
            ids.insert(code[at + 2]);
        }
        at += count;
    }
    return ids;
}

// Reads the vertex inputs' semantics and locations, then removes the HLSL-only decorations and their extensions,
// which Vulkan devices need not know, and the bindings of push-constant blocks, which they must not see.
void ReadSemanticsAndStrip(std::vector<uint32_t>& code, std::vector<ShaderInputLocation>& inputs)
{
    constexpr size_t kHeaderWords = 5;
    if (code.size() < kHeaderWords) {
        return;
    }
    // A pass of its own is needed because SPIR-V puts decorations before the variables they name:
    // when the main walk meets a binding, it has not yet seen whether the id is a push-constant
    // block.
    const std::unordered_set<uint32_t> pushConstants = PushConstantIds(code, kHeaderWords);
    std::unordered_map<uint32_t, std::string> semantics;
    std::unordered_map<uint32_t, uint32_t> locations;
    std::vector<uint32_t> inputIds;
    // The header is copied unchanged. Its id bound is an upper limit, so it stays valid when
    // instructions are removed.
    std::vector<uint32_t> kept(code.begin(), code.begin() + kHeaderWords);
    size_t at = kHeaderWords;
    while (at < code.size()) {
        const uint32_t count = code[at] >> 16;
        const uint32_t opcode = code[at] & 0xFFFF;
        if (count == 0 || at + count > code.size()) {
            return;  // not well formed: keep the module as it came
        }
        bool keep = true;
        if (opcode == kOpExtension) {
            const std::string name = LiteralString(code, at + 1, at + count);
            keep = name != "SPV_GOOGLE_hlsl_functionality1" && name != "SPV_GOOGLE_user_type";
        } else if (opcode == kOpDecorateString || opcode == kOpMemberDecorateString) {
            // Only semantics on whole variables are kept for the inputs. The other string
            // decorations, including those on struct members, are dropped unread.
            if (opcode == kOpDecorateString && count >= 4 && code[at + 2] == kDecorationUserSemantic) {
                semantics[code[at + 1]] = LiteralString(code, at + 3, at + count);
            }
            keep = false;
        } else if (opcode == kOpDecorateId && count >= 3 && code[at + 2] == kDecorationCounterBuffer) {
            keep = false;
        } else if (opcode == kOpDecorate && count >= 4 && code[at + 2] == kDecorationLocation) {
            locations[code[at + 1]] = code[at + 3];
        } else if (opcode == kOpDecorate && count >= 3 && pushConstants.count(code[at + 1]) != 0 &&
                   (code[at + 2] == kDecorationBinding || code[at + 2] == kDecorationDescriptorSet)) {
            keep = false;
        } else if (opcode == kOpVariable && count >= 4 && code[at + 3] == kStorageInput) {
            // Collected in module order, which becomes the order of the reported inputs. The stage
            // is not known here, so the input variables of any stage are gathered.
            inputIds.push_back(code[at + 2]);
        }
        if (keep) {
            kept.insert(kept.end(), code.begin() + static_cast<std::ptrdiff_t>(at),
                        code.begin() + static_cast<std::ptrdiff_t>(at + count));
        }
        at += count;
    }
    // Replaced only after the whole module has been walked, so the early return above leaves both
    // the code and the inputs untouched.
    code = std::move(kept);
    for (uint32_t id : inputIds) {
        const auto semantic = semantics.find(id);
        const auto location = locations.find(id);
        if (semantic == semantics.end() || location == locations.end()) {
            continue;  // system values (vertex and instance ids) have no location
        }
        ShaderInputLocation input;
        std::string name = semantic->second;
        // Splits the semantic into name and index from the right. "TEXCOORD12" has 10 characters;
        // digits walks back from 10 to 8, giving index 12 and the name "TEXCOORD". "POSITION" has
        // no trailing digits, so its index is 0.
        size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])) != 0) {
            --digits;
        }
        input.index = digits < name.size() ? static_cast<uint32_t>(std::stoul(name.substr(digits))) : 0;
        name.resize(digits);
        for (char& c : name) {
            // HLSL semantics ignore case, so one spelling lets them be compared as plain strings.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        input.semantic = std::move(name);
        input.location = location->second;
        inputs.push_back(std::move(input));
    }
}

// Used alike for preprocessing, parsing and linking, so that all three read the source under the
// same rules.
constexpr auto kMessages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                                   EShMsgHlslOffsets | EShMsgHlslLegalization);

// Defines and the matrix packing go in front of the source, as the command line would give them.
std::string Preamble(const ShaderMacro* defines, uint32_t flags)
{
    std::string preamble;
    if ((flags & kCompileRowMajor) != 0) {
        preamble += "#pragma pack_matrix(row_major)\n";
    } else if ((flags & kCompileColumnMajor) != 0) {
        preamble += "#pragma pack_matrix(column_major)\n";
    }
    // The array ends at the first entry with a null name, and a null array means no defines. A
    // define without a value becomes 1, so the name FOG with a null value gives "#define FOG 1".
    for (const ShaderMacro* define = defines; define != nullptr && define->name != nullptr; ++define) {
        preamble += "#define ";
        preamble += define->name;
        preamble += ' ';
        preamble += define->value != nullptr ? define->value : "1";
        preamble += '\n';
    }
    return preamble;
}

// One stage's source, preamble and target, the same for preprocessing and for the compilation itself.
void Configure(glslang::TShader& shader, EShLanguage language, const char* const* source, const int* length,
               const char* const* name, const std::string& preamble, const char* entryPoint)
{
    // glslang keeps these pointers rather than copying the text, and the same goes for the
    // preamble below. The source, length and name arrays and the preamble must therefore outlive
    // the preprocessing or parsing of this shader.
    shader.setStringsWithLengthsAndNames(source, length, name, 1);
    shader.setPreamble(preamble.c_str());
    // The HLSL function is wrapped in a SPIR-V entry point named "main", which the pipelines ask for.
    shader.setEntryPoint("main");
    shader.setSourceEntryPoint(entryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_3);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_6);
    // Makes the generated code carry the HLSL semantics as string decorations.
    // ReadSemanticsAndStrip depends on them: without them no input would be reported.
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    // HLSL inputs carry semantics but no location numbers, so glslang assigns them. The numbers it
    // picks are read back from the finished module.
    shader.setAutoMapLocations(true);
    // HLSL numbers each register class from zero, but all classes share one numbering in a
    // descriptor set. The shifts keep them apart: b0 stays 0, t3 becomes 35, u1 becomes 65 and s0
    // becomes 96.
    shader.setShiftBinding(glslang::EResUbo, kBindingShiftConstants);
    shader.setShiftBinding(glslang::EResTexture, kBindingShiftTextures);
    shader.setShiftBinding(glslang::EResUav, kBindingShiftUnordered);
    shader.setShiftBinding(glslang::EResSampler, kBindingShiftSamplers);
}

// The digest of everything the stage's byte code depends on: the compilers' versions, the cache's own format, the
// stage, entry point and flags, the defines, and the source as the preprocessor leaves it, includes and all. A
// source that does not preprocess has no key: it is compiled as ever and its failure reported as ever.
bool CacheKey(EShLanguage language, const char* const* source, const int* length, const char* const* name,
              const std::string& preamble, const char* entryPoint, uint32_t flags, uint32_t stage,
              ShaderCacheKey& key)
{
    glslang::TShader shader(language);
    Configure(shader, language, source, length, name, preamble, entryPoint);
    CVkShaderIncluder includer;
    std::string preprocessed;
    // Runs on a shader object and includer of its own, since Compile parses the original source
    // afresh on a miss. Includes are opened here too, so a change in an included file changes the
    // key.
    if (!shader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, kMessages, &preprocessed,
                           includer)) {
        return false;
    }
    char versions[160];
    // Stage and flags go in as numbers because they can change the code without changing the text:
    // switching off the optimizer, for one, leaves the preprocessed source as it was.
    const int versionLength =
        std::snprintf(versions, sizeof(versions), "glslang %d.%d.%d%s|%s|%u|%u|%u|", GLSLANG_VERSION_MAJOR,
                      GLSLANG_VERSION_MINOR, GLSLANG_VERSION_PATCH, GLSLANG_VERSION_FLAVOR,
                      spvSoftwareVersionDetailsString(), CShaderCache::kFormatVersion, stage, flags);
    Util::CMd5 md5;
    const auto add = [&md5](const void* bytes, size_t size) {
        md5.Update(bytes, static_cast<uint32_t>(size));
        md5.Update("", 1);  // a separator, so no two splits of the same text give one key
    };
    add(versions, static_cast<size_t>(std::max(versionLength, 0)));
    add(entryPoint, std::strlen(entryPoint));
    add(preamble.data(), preamble.size());
    add(preprocessed.data(), preprocessed.size());
    md5.Final();
    key = md5.Digest();
    return true;
}

// The log is written first because the exit does not return. The exit code tells the stage: a hull
// shader has index 1 and ends with kFatalShaderCompile + 1, while an unknown stage ends with
// kFatalInternal.
[[noreturn]] void FailStage(const char* logPath, const std::string& message, uint32_t stage)
{
    if (logPath != nullptr) {
        WriteShaderLog(logPath, message.data(), message.size());
    }
    const int index = ShaderStageIndex(stage);
    App::FatalExit(index < 0 ? App::kFatalInternal : App::kFatalShaderCompile + static_cast<uint32_t>(index),
                   "a shader stage did not compile");
}

}  // namespace

// Joins the stage prefix and the model text, so the pixel stage with a model value of 1 gives
// "ps_5_0". An unknown stage leaves out the prefix and a model past the table leaves out the
// number. Compile does not use the result, as it ignores its model argument.
std::string ShaderProfile(uint32_t stage, ShaderModel model)
{
    std::string profile;
    switch (stage) {
    case kStageVertex: profile = "vs_"; break;
    case kStageHull: profile = "hs_"; break;
    case kStageDomain: profile = "ds_"; break;
    case kStageGeometry: profile = "gs_"; break;
    case kStagePixel: profile = "ps_"; break;
    case kStageCompute: profile = "cs_"; break;
    default: break;
    }
    if (model < std::size(kModelTexts)) {
        profile += kModelTexts[model];
    }
    return profile;
}

// The first five values follow the module order of CVkShader, and FailStage adds the index to an
// exit code, so renumbering would change both meanings. An unknown stage gives -1, which callers
// must test before using it as an offset.
int ShaderStageIndex(uint32_t stage)
{
    switch (stage) {
    case kStageVertex: return 0;
    case kStageHull: return 1;
    case kStageDomain: return 2;
    case kStageGeometry: return 3;
    case kStagePixel: return 4;
    case kStageCompute: return 5;
    default: return -1;
    }
}

// Replaces any earlier log at that path and writes the bytes unchanged, with no line-end
// conversion. If the file cannot be opened the process ends here, so FailStage never gets to
// report its own stage code.
void WriteShaderLog(const char* path, const char* text, size_t length)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        App::FatalExit(App::kFatalShaderLogFile, "the shader log file cannot be opened");
    }
    std::fwrite(text, 1, length, file);
    std::fflush(file);
    std::fclose(file);
}

// Returns whatever compiler the locator already holds and makes one only if there is none. The
// cache is set before the compiler is published, so nobody obtains it from the locator without
// one.
CShaderCompiler* CVkShaderCompiler::Get()
{
    App::CServiceLocator& locator = App::CServiceLocator::Get();
    if (locator.m_shaderCompiler == nullptr) {
        // The user's cache outlives the arena, which never destroys what it holds.
        static const CShaderCache s_userCache(CShaderCache::UserFolder());
        auto* pCompiler = CLinearArena::Get().New<CVkShaderCompiler>();
        pCompiler->SetCache(&s_userCache);
        locator.m_shaderCompiler = pCompiler;
    }
    return locator.m_shaderCompiler;
}

bool CVkShaderCompiler::Compile(const char* source, size_t size, const char* entryPoint, const char* sourceName,
                                const ShaderMacro* defines, const char* logPath, uint32_t flags, uint32_t stage,
                                ShaderModel /*model*/, ShaderByteCode& out)
{
    static std::once_flag s_initialised;
    // glslang needs its process-wide setup before the first TShader exists. call_once also makes
    // other threads wait until a running setup has finished.
    std::call_once(s_initialised, [] { glslang::InitializeProcess(); });

    const std::string preamble = Preamble(defines, flags);
    const EShLanguage language = LanguageOf(stage);
    const char* strings[] = {source};
    const int lengths[] = {static_cast<int>(size)};
    const char* names[] = {sourceName != nullptr ? sourceName : ""};
    ShaderCacheKey key{};
    // Stays false when there is no cache or the source does not preprocess. It is tested again at
    // the end, so a result without a valid key is never stored.
    const bool cached = m_cache != nullptr &&
                        CacheKey(language, strings, lengths, names, preamble, entryPoint, flags, stage, key);
    // A hit skips the stripping as well, because Store is given the code only after that step.
    if (cached && m_cache->Load(key, out)) {
        return true;
    }

    glslang::TShader shader(language);
    Configure(shader, language, strings, lengths, names, preamble, entryPoint);
    CVkShaderIncluder includer;
    const bool parsed = shader.parse(GetDefaultResources(), 100, false, kMessages, includer);
    std::string log = shader.getInfoLog();
    // Parsing succeeds in spite of warnings, so they can only be recognised by their prefix in the
    // log.
    const bool warned = log.find("WARNING:") != std::string::npos;
    if (!parsed || ((flags & kCompileWarningsAreErrors) != 0 && warned)) {
        // FailStage does not return, so false reaches the caller only when glslang gave no reason
        // at all.
        if (log.empty()) {
            return false;
        }
        FailStage(logPath, log, stage);
    }

    // Declared after the shader so that it is destroyed first: glslang requires a linked program
    // to go before the shaders linked into it.
    glslang::TProgram program;
    program.addShader(&shader);
    // mapIO has to follow a successful link. It applies the binding shifts and automatic locations
    // that Configure asked for, so code generated without it would lack them.
    if (!program.link(kMessages) || !program.mapIO()) {
        log = program.getInfoLog();
        if (log.empty()) {
            return false;
        }
        FailStage(logPath, log, stage);
    }

    glslang::SpvOptions options;
    options.disableOptimizer = (flags & kCompileSkipOptimization) != 0;
    options.optimizeSize = false;
    options.validate = false;
    spv::SpvBuildLogger logger;
    // Emptied because ReadSemanticsAndStrip appends to the inputs, and entries left from an
    // earlier use of the object would stay in the list.
    out = ShaderByteCode{};
    // Buffers the shader writes are storage buffers, as SPIR-V 1.3 and later declare them (the older uniform
    // blocks marked as buffers are not allowed there).
    glslang::TIntermediate& intermediate = *program.getIntermediate(language);
    intermediate.setUseStorageBuffer();
    glslang::GlslangToSpv(intermediate, out.code, &logger, &options);
    const std::string spvMessages = logger.getAllMessages();
    // The generator has no success value, so empty code is taken as failure. Messages that come
    // along with code are ignored.
    if (out.code.empty()) {
        if (spvMessages.empty()) {
            return false;
        }
        FailStage(logPath, spvMessages, stage);
    }
    // Must come before Store, so that a later hit yields the stripped module together with its
    // input locations.
    ReadSemanticsAndStrip(out.code, out.inputs);
    if (cached) {
        m_cache->Store(key, out);
    }
    return true;
}

}  // namespace Graphics
