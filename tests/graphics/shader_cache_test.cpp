/*
 * Checks the folder of compiled shader stages that spares the compiler repeated work. Entries are
 * stored, loaded, damaged and planted by hand, and the compiler is run over the same folder to see
 * whether it takes an entry or builds a new one. An entry is a header with magic, format version,
 * key, counts and an MD5 digest, followed by the payload of code words and inputs. A refused entry
 * must leave the caller's output alone, and a failed compile must leave no entry behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/fatal_exit.h"
#include "core/md5.h"
#include "graphics/shader_cache.h"
#include "graphics/vk_shader_compiler.h"
#include "support/notice_lines.h"
#include "support/temp_folder.h"

namespace {

using Graphics::CShaderCache;
using Graphics::ShaderByteCode;

// SCALE is not defined in the source, so a compile has to supply it. Changing its value gives
// different code from the same text.
constexpr const char* kVertex = R"(
struct Input { float2 position : POSITION; float4 colour : COLOR1; };
float4 VShader(Input input) : SV_Position { return float4(input.position, 0, 1) * input.colour * SCALE; }
)";

// An entry's layout with words that only start like a module: what decoding sees, never what a load hands out.
ShaderByteCode SampleCode()
{
    ShaderByteCode code;
    // Five words in the place of a SPIR-V header, then 0xDEADBEEF as the first instruction. Its
    // upper half, 0xDEAD, would be a length of 57005 words, far past the end, so validation has to
    // refuse it.
    code.code = {0x07230203u, 0x00010600u, 7u, 42u, 0u, 0xDEADBEEFu};
    code.inputs = {{"POSITION", 0, 0}, {"COLOR", 1, 3}};
    return code;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the bytes raw, without skipping whitespace. A file that cannot
    // be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the caller goes on to read it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ExpectSame(const ShaderByteCode& a, const ShaderByteCode& b)
{
    EXPECT_EQ(a.code, b.code);
    ASSERT_EQ(a.inputs.size(), b.inputs.size());
    for (size_t i = 0; i < a.inputs.size(); ++i) {
        EXPECT_EQ(a.inputs[i].semantic, b.inputs[i].semantic);
        EXPECT_EQ(a.inputs[i].index, b.inputs[i].index);
        EXPECT_EQ(a.inputs[i].location, b.inputs[i].location);
    }
}

// A null cache compiles without one, which gives the tests a reference result. The include folder
// is a relative path, so the working directory matters.
bool CompileVertex(const Graphics::CShaderCache* pCache, const char* scale, ShaderByteCode& out)
{
    Graphics::CVkShaderCompiler compiler;
    compiler.SetCache(pCache);
    // The list carries no count; the pair of null pointers ends it.
    const Graphics::ShaderMacro defines[] = {{"SCALE", scale}, {nullptr, nullptr}};
    return compiler.Compile(kVertex, std::strlen(kVertex), "VShader", "../Resources/Shaders/", defines, nullptr,
                            Graphics::kInstanceCompileFlags, Graphics::kStageVertex, Graphics::kShaderModel5_0, out);
}

// A stage the compiler made, so a module that passes validation.
ShaderByteCode CompiledCode(const char* scale)
{
    ShaderByteCode code;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed compile is
    // reported here and the caller goes on.
    EXPECT_TRUE(CompileVertex(nullptr, scale, code));
    return code;
}

std::vector<std::filesystem::path> Entries(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    // With the error code passed in, a folder that does not exist gives an empty list instead of
    // an exception. The order of entries is unspecified, so callers look at a single entry or at
    // the count.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        entries.push_back(entry.path());
    }
    return entries;
}

TEST(ShaderCache, AStoredStageLoadsBackWholeUnderItsKeyOnly)
{
    TestSupport::CTempFolder folder;
    const CShaderCache cache(folder.Path() / "shaders");
    const Graphics::ShaderCacheKey key{1, 2, 3};
    // The same byte values in another order, so a lookup that ignored their order would wrongly
    // hit.
    const Graphics::ShaderCacheKey otherKey{3, 2, 1};
    ShaderByteCode loaded;
    EXPECT_FALSE(cache.Load(key, loaded));  // nothing stored yet, not even the folder

    const ShaderByteCode code = CompiledCode("2.0");
    cache.Store(key, code);
    ASSERT_TRUE(cache.Load(key, loaded));
    ExpectSame(loaded, code);
    EXPECT_FALSE(cache.Load(otherKey, loaded));
    // Only the entry is left in the folder: no writer's own file stays behind.
    EXPECT_EQ(Entries(folder.Path() / "shaders"), std::vector<std::filesystem::path>{cache.EntryPath(key)});
}

TEST(ShaderCache, DamagedTruncatedOrStaleEntriesAreIgnored)
{
    const Graphics::ShaderCacheKey key{9, 8, 7};
    const std::vector<uint8_t> good = CShaderCache::Encode(key, SampleCode());
    // Writes the value with its low byte first, as the entry stores its numbers: 1000 becomes E8
    // 03 00 00.
    const auto putU32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    // Every damaged entry is one line on standard error when it is met; one of another format version is no damage.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        // Says whether Load must print a notice. The entry is refused either way.
        bool damaged;
    };
    // Offsets used below: magic at 0, format version at 4, key from 8, number of code words at 24
    // and number of inputs at 28.
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, true},
        {"header cut short", [](std::vector<uint8_t>& b) { b.resize(CShaderCache::kHeaderSize - 1); }, true},
        {"payload cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); }, true},
        {"bytes appended", [](std::vector<uint8_t>& b) { b.push_back(0); }, true},
        {"payload byte changed", [](std::vector<uint8_t>& b) { b[CShaderCache::kHeaderSize + 5] ^= 0x40; }, true},
        {"digest changed", [](std::vector<uint8_t>& b) { b[CShaderCache::kHeaderSize - 1] ^= 1; }, true},
        {"another magic", [&](std::vector<uint8_t>& b) { putU32(b, 0, 0x12345678); }, true},
        {"an older format", [&](std::vector<uint8_t>& b) { putU32(b, 4, CShaderCache::kFormatVersion - 1); }, false},
        {"written for another key", [](std::vector<uint8_t>& b) { b[8] ^= 1; }, true},
        {"more code words than payload", [&](std::vector<uint8_t>& b) { putU32(b, 24, 1000); }, true},
        {"no code at all", [&](std::vector<uint8_t>& b) { putU32(b, 24, 0); }, true},
        {"more inputs than payload", [&](std::vector<uint8_t>& b) { putU32(b, 28, 3); }, true},
        {"inputs over the cap", [&](std::vector<uint8_t>& b) { putU32(b, 28, CShaderCache::kMaxInputs + 1); }, true},
    };
    ShaderByteCode decoded;
    // The untouched entry has to decode first; otherwise the cases below could fail for a reason
    // other than their damage.
    ASSERT_TRUE(CShaderCache::Decode(good, key, decoded));
    ExpectSame(decoded, SampleCode());
    TestSupport::CTempFolder folder;
    const CShaderCache cache(folder.Path());
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        ShaderByteCode out;
        // A marker value: it must still be there after the refusal, which shows that decoding does
        // not hand out half-read results.
        out.code = {5};
        EXPECT_FALSE(CShaderCache::Decode(bytes, key, out)) << c.name;
        EXPECT_EQ(out.code, std::vector<uint32_t>{5}) << c.name;
        // The file lies at the path of the right key even in the case written for another key, so
        // there only the key inside the entry can give it away.
        WriteBytes(cache.EntryPath(key), bytes);
        // Created before Load so that it catches the line Load prints, and anew for each case so
        // that counts do not add up.
        TestSupport::CNoticeLines notices;
        EXPECT_FALSE(cache.Load(key, out)) << c.name;
        EXPECT_EQ(notices.Count({cache.EntryPath(key).filename().string() + ": ", "the shader is compiled again"}),
                  c.damaged ? 1u : 0u)
            << c.name;
    }
    // A count inside the payload that the digest vouches for (the entry was written that way) is still checked
    // against the payload.
    std::vector<uint8_t> lying = good;
    // Six code words take 24 bytes, and the length stands 8 bytes into the first input, so it lies
    // 32 bytes into the payload. It was 8, for POSITION, and now claims 1000.
    putU32(lying, CShaderCache::kHeaderSize + 6 * 4 + 8, 1000);  // the first semantic's length
    Util::CMd5 md5;
    // The digest covers the payload alone, not the header. That is why the header's counts need
    // checks of their own.
    md5.Update(lying.data() + CShaderCache::kHeaderSize,
               static_cast<uint32_t>(lying.size() - CShaderCache::kHeaderSize));
    md5.Final();
    // The digest is kept at offset 36 of the header. With it renewed, only the bounds check on the
    // length can refuse this entry.
    std::copy(md5.Digest().begin(), md5.Digest().end(), lying.begin() + 36);
    ShaderByteCode out;
    EXPECT_FALSE(CShaderCache::Decode(lying, key, out));
}

TEST(ShaderCache, TheCompilerUsesItsCacheAndRebuildsAnEntryItCannotTrust)
{
    TestSupport::CTempFolder folder;
    const CShaderCache cache(folder.Path());
    ShaderByteCode compiled;
    ASSERT_TRUE(CompileVertex(&cache, "2.0", compiled));
    ShaderByteCode uncached;
    ASSERT_TRUE(CompileVertex(nullptr, "2.0", uncached));
    ExpectSame(compiled, uncached);
    const std::vector<std::filesystem::path> entries = Entries(folder.Path());
    ASSERT_EQ(entries.size(), 1u);

    // A hit comes from the entry, not from the compiler: an entry planted under the key is what comes back.
    const std::vector<uint8_t> stored = ReadBytes(entries[0]);
    Graphics::ShaderCacheKey key;
    // The key is taken from bytes 8 to 23 of the stored entry, since the test does not work it out
    // itself.
    std::copy(stored.begin() + 8, stored.begin() + 24, key.begin());
    // Planted code has to be a valid module, or the load would refuse it, and it has to differ
    // from what scale 2.0 compiles to, or a hit would look like a fresh compile.
    const ShaderByteCode planted = CompiledCode("3.0");
    WriteBytes(entries[0], CShaderCache::Encode(key, planted));
    ShaderByteCode hit;
    ASSERT_TRUE(CompileVertex(&cache, "2.0", hit));
    ExpectSame(hit, planted);

    // A damaged entry is compiled again and replaced.
    std::vector<uint8_t> damaged = stored;
    damaged.resize(damaged.size() / 2);
    WriteBytes(entries[0], damaged);
    ShaderByteCode rebuilt;
    ASSERT_TRUE(CompileVertex(&cache, "2.0", rebuilt));
    ExpectSame(rebuilt, uncached);
    // Equal bytes show that compiling and encoding the same input again gives the same entry.
    EXPECT_EQ(ReadBytes(entries[0]), stored);

    // Another define value is another key.
    ShaderByteCode other;
    ASSERT_TRUE(CompileVertex(&cache, "3.0", other));
    EXPECT_EQ(Entries(folder.Path()).size(), 2u);
}

// The digest proves the bytes are the ones written, not that they are a module: code that is not valid SPIR-V would
// crash the driver at every start. Such an entry is said, compiled again and replaced.
TEST(ShaderCache, AnEntryWhoseCodeIsNotValidSpirvIsCompiledAgainAndReplaced)
{
    TestSupport::CTempFolder folder;
    const CShaderCache cache(folder.Path());
    ShaderByteCode compiled;
    ASSERT_TRUE(CompileVertex(&cache, "2.0", compiled));
    // Throws if the first compile stored nothing, which fails the test instead of indexing an
    // empty list.
    const std::filesystem::path entry = Entries(folder.Path()).at(0);
    const std::vector<uint8_t> stored = ReadBytes(entry);
    Graphics::ShaderCacheKey key;
    std::copy(stored.begin() + 8, stored.begin() + 24, key.begin());
    // Encode gives this entry a matching key and digest, so only the check of the code itself can
    // turn it down.
    WriteBytes(entry, CShaderCache::Encode(key, SampleCode()));

    TestSupport::CNoticeLines notices;
    ShaderByteCode out;
    EXPECT_FALSE(cache.Load(key, out));
    ShaderByteCode rebuilt;
    ASSERT_TRUE(CompileVertex(&cache, "2.0", rebuilt));
    ExpectSame(rebuilt, compiled);
    EXPECT_EQ(ReadBytes(entry), stored);
    // One notice comes from the direct Load and one from the load inside the compile. The rebuilt
    // entry adds none.
    EXPECT_EQ(notices.Count({entry.filename().string() + ": is not valid SPIR-V; the shader is compiled again"}), 2u);
    EXPECT_TRUE(CShaderCache::IsValidSpirv(compiled.code));
}

using ShaderCacheDeathTest = ::testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others, and the alias above gives
// this one such a name.
TEST_F(ShaderCacheDeathTest, AStageThatFailsFailsAsEverAndLeavesNoEntry)
{
    TestSupport::CTempFolder folder;
    const CShaderCache cache(folder.Path() / "shaders");
    // The log lies beside the cache folder, not in it, so it cannot be mistaken for an entry.
    const std::filesystem::path log = folder.Path() / "Shader.txt";
    const char* source = "float4 PShader() : SV_Target { return undefinedThing; }";
    // The second run has to fail exactly as the first did, so a failure must not be remembered as
    // a result.
    for (int run = 0; run < 2; ++run) {
        // The compile ends its process, so it runs in a child; the parent checks the exit status
        // and the error text.
        EXPECT_EXIT(
            {
                Graphics::CVkShaderCompiler compiler;
                compiler.SetCache(&cache);
                ShaderByteCode out;
                compiler.Compile(source, std::strlen(source), "PShader", "../Resources/Shaders/", nullptr,
                                 log.c_str(), Graphics::kInstanceCompileFlags, Graphics::kStagePixel,
                                 Graphics::kShaderModel5_0, out);
            },
            ::testing::ExitedWithCode(App::FatalExitStatus(App::kFatalShaderCompile + 4)), "fatal error");
        // Checked in the parent, since files written by the child would remain on disk. A folder
        // that was never created counts as empty too.
        EXPECT_TRUE(Entries(folder.Path() / "shaders").empty());
    }
}

}  // namespace
