/*
 * Turns a compiled shader stage into a self-checking file and back. Store encodes the stage and
 * writes it to disk; Load bounds the file's size, reads it, has Decode check header, digest and
 * counts in turn, and validates the SPIR-V last. The result reaches the caller's object only after
 * every check has passed. Encode and Decode mirror each other field by field, so a change to one
 * needs the same change in the other.
 */
#include "graphics/shader_cache.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include <spirv-tools/libspirv.hpp>

#include "core/md5.h"
#include "util/file_notice.h"

namespace Graphics {

namespace {

// The fixed part of an entry, as it lies at the start of the file.
struct ShaderCacheHeader {
    uint32_t magic = 0;
    uint32_t version = 0;
    uint8_t key[16] = {};
    uint32_t codeWords = 0;
    uint32_t inputCount = 0;
    uint32_t payloadBytes = 0;
    uint8_t payloadDigest[16] = {};
};
// The struct is never copied to the file as a block; this ties the sum of its fields, 4 + 4 + 16 +
// 4 + 4 + 4 + 16 = 52, to the size Encode reserves and Decode skips.
static_assert(sizeof(ShaderCacheHeader) == CShaderCache::kHeaderSize);

// Lowest byte first whatever the machine's own order: 0x01020304 is appended as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Reads four bytes without a bounds check, so callers make sure they are there. Each byte is
// widened to unsigned before its shift, since a byte of 0x80 or more shifted by 24 as an int would
// reach the sign bit.
uint32_t GetU32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) | (static_cast<uint32_t>(in[2]) << 16) |
           (static_cast<uint32_t>(in[3]) << 24);
}

std::array<uint8_t, 16> Digest(const uint8_t* bytes, size_t size)
{
    Util::CMd5 md5;
    md5.Update(bytes, static_cast<uint32_t>(size));
    md5.Final();
    return md5.Digest();
}

// Overwrites the first kHeaderSize bytes at out, which must already exist. The order of the fields
// here fixes the offsets ReadHeader uses.
void WriteHeader(const ShaderCacheHeader& header, uint8_t* out)
{
    std::vector<uint8_t> bytes;
    PutU32(bytes, header.magic);
    PutU32(bytes, header.version);
    bytes.insert(bytes.end(), std::begin(header.key), std::end(header.key));
    PutU32(bytes, header.codeWords);
    PutU32(bytes, header.inputCount);
    PutU32(bytes, header.payloadBytes);
    bytes.insert(bytes.end(), std::begin(header.payloadDigest), std::end(header.payloadDigest));
    std::copy(bytes.begin(), bytes.end(), out);
}

// Needs 52 readable bytes; Decode checks the size before calling. The offsets follow WriteHeader:
// key at 8, counts at 24 and 28, payload size at 32, digest at 36.
ShaderCacheHeader ReadHeader(const uint8_t* in)
{
    ShaderCacheHeader header;
    header.magic = GetU32(in);
    header.version = GetU32(in + 4);
    std::copy(in + 8, in + 24, header.key);
    header.codeWords = GetU32(in + 24);
    header.inputCount = GetU32(in + 28);
    header.payloadBytes = GetU32(in + 32);
    std::copy(in + 36, in + 52, header.payloadDigest);
    return header;
}

// The largest payload a header may announce: every cap at once.
constexpr uint64_t kMaxPayloadBytes = uint64_t{CShaderCache::kMaxCodeWords} * 4 +
                                      uint64_t{CShaderCache::kMaxInputs} * (12 + CShaderCache::kMaxSemanticLength);

}  // namespace

std::filesystem::path CShaderCache::UserFolder()
{
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    // An empty or relative value is passed over, so the folder never depends on the working
    // directory.
    if (cacheHome != nullptr && cacheHome[0] == '/') {
        return std::filesystem::path(cacheHome) / "orrivane" / "shaders";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".cache" / "orrivane" / "shaders";
    }
    // An empty folder switches the cache off: Load and Store both return at once.
    return {};
}

std::filesystem::path CShaderCache::EntryPath(const ShaderCacheKey& key) const
{
    std::string name;
    for (uint8_t byte : key) {
        // Always two digits, so 0x0A gives "0a" and every key gives a name of 32 digits; the third
        // char holds the terminator.
        char hex[3];
        std::snprintf(hex, sizeof(hex), "%02x", byte);
        name += hex;
    }
    return m_folder / (name + ".spv");
}

std::vector<uint8_t> CShaderCache::Encode(const ShaderCacheKey& key, const ShaderByteCode& code)
{
    // Room for the header comes first and is filled in last, because the payload's size and digest
    // are known only once everything has been appended.
    std::vector<uint8_t> bytes(kHeaderSize);
    for (uint32_t word : code.code) {
        PutU32(bytes, word);
    }
    for (const ShaderInputLocation& input : code.inputs) {
        PutU32(bytes, input.index);
        PutU32(bytes, input.location);
        PutU32(bytes, static_cast<uint32_t>(input.semantic.size()));
        bytes.insert(bytes.end(), input.semantic.begin(), input.semantic.end());
    }
    ShaderCacheHeader header;
    header.magic = kMagic;
    header.version = kFormatVersion;
    std::copy(key.begin(), key.end(), header.key);
    header.codeWords = static_cast<uint32_t>(code.code.size());
    header.inputCount = static_cast<uint32_t>(code.inputs.size());
    // For example, 100 code words and one input with the semantic "POSITION" make 400 + 12 + 8 =
    // 420 payload bytes, in a file of 472.
    header.payloadBytes = static_cast<uint32_t>(bytes.size() - kHeaderSize);
    const auto digest = Digest(bytes.data() + kHeaderSize, header.payloadBytes);
    std::copy(digest.begin(), digest.end(), header.payloadDigest);
    WriteHeader(header, bytes.data());
    return bytes;
}

bool CShaderCache::Decode(const std::vector<uint8_t>& bytes, const ShaderCacheKey& key, ShaderByteCode& out,
                          const char** pProblem)
{
    // Always answers false, so each failed check is a single return; the text is kept only when
    // the caller asked for it.
    const auto damaged = [pProblem](const char* problem) {
        if (pProblem != nullptr) {
            *pProblem = problem;
        }
        return false;
    };
    if (bytes.size() < kHeaderSize) {
        return damaged("is cut short");
    }
    const ShaderCacheHeader header = ReadHeader(bytes.data());
    if (header.magic != kMagic) {
        return damaged("is not a shader entry");
    }
    // Judged before the remaining fields, so that an old entry is not reported as damaged merely
    // because its contents differ.
    if (header.version != kFormatVersion) {
        return false;  // left over from another version of the game: no damage, only of no use here
    }
    if (!std::equal(key.begin(), key.end(), header.key)) {
        return damaged("was written for another key than its name says");
    }
    // The subtraction cannot wrap, as the size was checked above. Equality also guarantees that
    // the digest below reads only bytes that are present.
    if (header.payloadBytes != bytes.size() - kHeaderSize) {
        return damaged("is cut short or holds bytes past its end");
    }
    if (header.codeWords == 0 || header.codeWords > kMaxCodeWords || header.inputCount > kMaxInputs) {
        return damaged("has counts that do not fit its contents");
    }
    const uint8_t* payload = bytes.data() + kHeaderSize;
    const auto digest = Digest(payload, header.payloadBytes);
    if (!std::equal(digest.begin(), digest.end(), header.payloadDigest)) {
        return damaged("has contents whose digest does not match the one it was written with");
    }
    // The digest vouches for the bytes, not for their counts: every read stays checked against the payload.
    const size_t end = header.payloadBytes;
    // Read position within the payload. It is kept from passing end, so that end - at below can
    // never wrap round.
    size_t at = size_t{header.codeWords} * 4;
    if (at > end) {
        return damaged("has counts that do not fit its contents");
    }
    ShaderByteCode code;
    code.code.resize(header.codeWords);
    for (uint32_t i = 0; i < header.codeWords; ++i) {
        code.code[i] = GetU32(payload + 4 * size_t{i});
    }
    for (uint32_t i = 0; i < header.inputCount; ++i) {
        // The fixed part of an input is three 32-bit values; with 10 bytes left it does not fit,
        // and reading it would run past the buffer.
        if (end - at < 12) {
            return damaged("has counts that do not fit its contents");
        }
        ShaderInputLocation input;
        input.index = GetU32(payload + at);
        input.location = GetU32(payload + at + 4);
        const uint32_t length = GetU32(payload + at + 8);
        at += 12;
        if (length > kMaxSemanticLength || end - at < length) {
            return damaged("has counts that do not fit its contents");
        }
        input.semantic.assign(reinterpret_cast<const char*>(payload + at), length);
        at += length;
        code.inputs.push_back(std::move(input));
    }
    // Bytes left over mean that the counts describe less than the payload holds.
    if (at != end) {
        return damaged("has counts that do not fit its contents");
    }
    out = std::move(code);
    return true;
}

bool CShaderCache::Load(const ShaderCacheKey& key, ShaderByteCode& out) const
{
    if (m_folder.empty()) {
        return false;
    }
    const std::filesystem::path path = EntryPath(key);
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return false;  // not stored yet
    }
    constexpr const char* kOutcome = "the shader is compiled again and the entry replaced";
    // Checked before the buffer is allocated, so a huge file costs no memory. The limit is 52 +
    // 4,194,304 * 4 + 64 * (12 + 256) = 16,794,420 bytes.
    if (size > kHeaderSize + kMaxPayloadBytes) {
        Util::FileNotice(path.string(), "is far too large to be a shader entry", kOutcome);
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream file(path, std::ios::binary);
    // The read must deliver exactly the size asked for earlier, and the peek must then find the
    // end, so a file that shrank or grew is refused.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
        file.peek() != std::ifstream::traits_type::eof()) {
        return false;  // the file changed size while it was read
    }
    ShaderByteCode code;
    const char* problem = nullptr;
    if (!Decode(bytes, key, code, &problem)) {
        if (problem != nullptr) {
            Util::FileNotice(path.string(), problem, kOutcome);
        }
        return false;
    }
    // The digest proves only that the bytes are the ones written; code that is not valid SPIR-V would crash the
    // driver at every start. Such an entry is compiled again, and the new one replaces it.
    if (!IsValidSpirv(code.code)) {
        Util::FileNotice(path.string(), "is not valid SPIR-V", kOutcome);
        return false;
    }
    out = std::move(code);
    return true;
}

bool CShaderCache::IsValidSpirv(const std::vector<uint32_t>& words)
{
    // The environment the compiler targets: Vulkan 1.3, SPIR-V 1.6.
    const spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
    // IsValid tells whether the validator itself could be set up; if not, no code is accepted.
    return tools.IsValid() && tools.Validate(words);
}

void CShaderCache::Store(const ShaderCacheKey& key, const ShaderByteCode& code) const
{
    // Decode refuses an entry without code words, so storing one would be of no use.
    if (m_folder.empty() || code.code.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    // The error code is tested rather than the return value, which is also false when the folder
    // already exists.
    if (error) {
        return;
    }
    // Another process may be writing the same entry: each writer has its own file until the rename, which
    // replaces the entry whole. A writer cut off before then leaves only its own file behind, never a torn entry.
    const std::filesystem::path path = EntryPath(key);
    std::random_device random;
    // Lies in the same folder as the entry, so the rename stays within one file system.
    const std::filesystem::path temporary =
        path.string() + "." + std::to_string(random()) + std::to_string(random()) + ".tmp";
    const std::vector<uint8_t> bytes = Encode(key, code);
    bool written = false;
    {
        // The inner scope closes the file before the rename. Flushing before good() makes a failed
        // write of buffered bytes, as on a full disk, show in the result.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        written = file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))
                      .flush()
                      .good();
    }
    if (written) {
        std::filesystem::rename(temporary, path, error);
    }
    // Reached with a failed write or a failed rename; either way the temporary file is removed and
    // an existing entry stays as it was.
    if (!written || error) {
        std::filesystem::remove(temporary, error);
    }
}

}  // namespace Graphics
