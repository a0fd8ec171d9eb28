/*
 * Parses and builds little-endian records in memory and moves whole files between memory and disk.
 * The reader consumes bytes only through Take, which checks the bounds and advances the offset.
 * Every WriteSaveFile first asks MayWriteOver, which looks the path up in a process-wide set of
 * damaged files without a kept copy. SetAsideBadFile and KeepBadCopy maintain that set, so a
 * loader that finds damage has to call one of them before the path is saved again; WriteSaveFile
 * does not examine the old content itself.
 */
#include "gameinfo/save_file_io.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>

#include "core/debug_log.h"
#include "core/utf.h"
#include "util/file_notice.h"
#include "util/file_posix.h"
#include "util/string_field.h"

namespace App {

namespace {

// Puts the value together byte by byte, so the machine's own byte order does not matter: 34 12
// read as a u16 gives 0x1234. When too few bytes are left, value keeps what it held.
template <typename T>
bool ReadLittle(CByteReader& reader, T& value)
{
    const std::span<const uint8_t> bytes = reader.Take(sizeof(T));
    if (bytes.empty()) {
        return false;
    }
    T result = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        // The byte is widened to T before the shift because a u64 needs shifts up to 56, more than
        // a promoted int can take.
        result = static_cast<T>(result | static_cast<T>(static_cast<T>(bytes[i]) << (8 * i)));
    }
    value = result;
    return true;
}

template <typename T>
void WriteLittle(std::vector<uint8_t>& out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

bool PathExists(const std::string& path)
{
    struct stat info {};
    // lstat does not follow links, so a symbolic link whose target is missing still counts as a
    // taken name.
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::span<const uint8_t> CByteReader::Take(size_t count)
{
    // A count of 0 gives the same empty span as a read past the end, so callers that allow zero
    // lengths must handle them before calling. Comparing with Remaining avoids a sum of offset and
    // count that could overflow.
    if (count == 0 || count > Remaining()) {
        return {};
    }
    const std::span<const uint8_t> taken = m_bytes.subspan(m_offset, count);
    m_offset += count;
    return taken;
}

bool CByteReader::U8(uint8_t& value)
{
    return ReadLittle(*this, value);
}

bool CByteReader::U16(uint16_t& value)
{
    return ReadLittle(*this, value);
}

bool CByteReader::U32(uint32_t& value)
{
    return ReadLittle(*this, value);
}

bool CByteReader::I32(int32_t& value)
{
    uint32_t bits = 0;
    if (!U32(bits)) {
        return false;
    }
    value = static_cast<int32_t>(bits);
    return true;
}

bool CByteReader::U64(uint64_t& value)
{
    return ReadLittle(*this, value);
}

bool CByteReader::F32(float& value)
{
    uint32_t bits = 0;
    if (!U32(bits)) {
        return false;
    }
    // Reinterprets the bits without judging them: 0x3F800000 gives 1.0, and a NaN or infinity in
    // the file comes through as such.
    value = std::bit_cast<float>(bits);
    return true;
}

bool CByteReader::Bytes(void* out, size_t count)
{
    // Reading nothing succeeds, even at the end; Take would answer with an empty span, which is
    // taken for a failure below.
    if (count == 0) {
        return true;
    }
    const std::span<const uint8_t> bytes = Take(count);
    if (bytes.empty()) {
        return false;
    }
    std::memcpy(out, bytes.data(), count);
    return true;
}

bool CByteReader::Digest(Util::PasswordDigest& digest)
{
    uint8_t bytes[16];
    if (!Bytes(bytes, sizeof(bytes))) {
        return false;
    }
    digest = Util::PasswordDigest::Read(bytes);
    return true;
}

bool CByteReader::String(std::u16string& text)
{
    uint8_t length = 0;
    if (!U8(length)) {
        return false;
    }
    if (length == 0) {
        text.clear();
        return true;
    }
    const std::span<const uint8_t> bytes = Take(length);
    // The length byte has already been consumed here, so after this failure the offset stands one
    // byte further on, while text is unchanged.
    if (bytes.empty()) {
        return false;
    }
    const char* chars = reinterpret_cast<const char*>(bytes.data());
    // The whole field is consumed even when the text ends early: length 5 with the bytes a, b, 0,
    // c, d gives "ab" and moves past all five. strnlen keeps the search inside the field when
    // there is no zero byte.
    text = Util::Utf8ToWide(std::string_view(chars, strnlen(chars, bytes.size())));
    return true;
}

void CByteWriter::U16(uint16_t value)
{
    WriteLittle(m_bytes, value);
}

void CByteWriter::U32(uint32_t value)
{
    WriteLittle(m_bytes, value);
}

void CByteWriter::U64(uint64_t value)
{
    WriteLittle(m_bytes, value);
}

void CByteWriter::F32(float value)
{
    U32(std::bit_cast<uint32_t>(value));
}

void CByteWriter::Bytes(const void* bytes, size_t count)
{
    const auto* first = static_cast<const uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), first, first + count);
}

void CByteWriter::Digest(const Util::PasswordDigest& digest)
{
    uint8_t bytes[16];
    digest.Write(bytes);
    Bytes(bytes, sizeof(bytes));
}

void CByteWriter::String(const std::u16string& text)
{
    const std::string bytes = Util::StringFieldBytes(text);
    // The cast relies on StringFieldBytes giving at most 255 bytes; 256 would be stored as length
    // 0 and every later field would be read from the wrong place.
    U8(static_cast<uint8_t>(bytes.size()));
    Bytes(bytes.data(), bytes.size());
}

void CByteWriter::PatchU16(size_t offset, uint16_t value)
{
    // Low byte first, as U16 writes it. Both bytes must already exist, since at() throws for an
    // offset past the end instead of growing the vector.
    m_bytes.at(offset) = static_cast<uint8_t>(value);
    m_bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

FileReadResult ReadSaveFile(const std::u16string& path, size_t maxBytes, std::vector<uint8_t>& out,
                            Util::OpenFailure failure)
{
    // Cleared first so that out is empty after every result but kOk; an empty file also leaves it
    // empty, but answers kOk.
    out.clear();
    if (!Util::IsSaveFilePresent(path)) {
        return FileReadResult::kAbsent;
    }
    std::unique_ptr<Util::CFilePosix> file = Util::OpenLoadFile(path, failure);
    if (file == nullptr) {
        return FileReadResult::kUnreadable;
    }
    const int64_t size = file->Size();
    if (size < 0) {
        file->Close();
        return FileReadResult::kUnreadable;
    }
    // Checked before the resize, so an oversized file costs no memory. The limit also keeps the
    // cast to uint32_t below exact, as long as maxBytes itself fits in 32 bits.
    if (static_cast<uint64_t>(size) > maxBytes) {
        file->Close();
        return FileReadResult::kTooLarge;
    }
    out.resize(static_cast<size_t>(size));
    uint32_t got = 0;
    // An empty file needs no read. A read that delivers fewer bytes than Size announced counts as
    // a failure, so a caller never parses a partly filled buffer.
    const bool read = size == 0 || (file->Read(out.data(), static_cast<uint32_t>(size), &got) && got == size);
    file->Close();
    if (!read) {
        out.clear();
        return FileReadResult::kUnreadable;
    }
    return FileReadResult::kOk;
}

bool WriteSaveFile(const std::u16string& path, std::span<const uint8_t> bytes, Util::OpenFailure failure,
                   Util::FolderSync sync)
{
    if (!MayWriteOver(path)) {
        return false;
    }
    int error = 0;
    std::unique_ptr<Util::CFilePosix> file = Util::OpenSaveFile(path, failure, &error);
    if (file == nullptr) {
        Util::FileNotice(path, "cannot be opened for saving (" + Util::ErrorText(error) + ")",
                         "nothing was saved, the previous file is kept");
        return false;
    }
    // Has to come before Close, because the commit happens there.
    file->SetFolderSync(sync);
    const bool written =
        bytes.empty() || file->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
    // Close commits the save; after a failed write it throws the new content away and keeps the old file.
    const bool committed = file->Close();
    if (!written || !committed) {
        Util::FileNotice(path, "could not be saved (" + Util::ErrorText(file->LastError()) + ")",
                         "the previous file is kept");
        return false;
    }
    return true;
}

namespace {

// The first of path + suffix, path + suffix + "1", "2" ... that names nothing; empty when all are taken.
std::string FreeNameBeside(const std::string& path, const std::string& suffix)
{
    std::string target = path + suffix;
    // Tries the bare suffix, then the numbers 1 to 999: with "info.bad" and "info.bad1" taken, the
    // answer is "info.bad2". The loop ends on a free name or on running out of numbers, and the
    // check in the return tells which.
    for (int attempt = 1; PathExists(target) && attempt < 1000; ++attempt) {
        target = path + suffix + std::to_string(attempt);
    }
    return PathExists(target) ? std::string() : target;
}

std::string FileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Larger than any save file the game keeps; a copy is made in memory.
constexpr size_t kMaxCopiedBytes = 64 * 1024 * 1024;

// Damaged files of which no copy could be kept yet, by path. Chunks are saved on worker threads, so under a lock.
struct UncopiedFiles {
    std::mutex m_mutex;
    // Held in UTF-8 exactly as the caller spelled the path, so damage must be reported under the
    // same spelling that later saves use.
    std::set<std::string> m_paths;
};

UncopiedFiles& Uncopied()
{
    // A function-local static is built on first use, and the language makes that safe when several
    // threads arrive together.
    static UncopiedFiles s_files;
    return s_files;
}

// A damaged file is remembered while no copy of it is kept, and forgotten once one is.
void NoteCopied(const std::string& path, bool copied)
{
    UncopiedFiles& uncopied = Uncopied();
    // The mutex is not recursive, so this must not be called with it held; MayWriteOver therefore
    // erases from the set directly.
    std::scoped_lock lock(uncopied.m_mutex);
    if (copied) {
        uncopied.m_paths.erase(path);
    } else {
        uncopied.m_paths.insert(path);
    }
}

// A copy of the file beside it as path + ".bad" (or ".bad1" ...), written as a save is: to a temporary file that
// becomes the copy only once it is whole, so a copy that fails (a full disk) leaves nothing behind. Answers the
// copy's path, or an empty text and the reason.
std::string CopyBeside(const std::string& path, std::string& reason)
{
    std::vector<uint8_t> bytes;
    switch (ReadSaveFile(Util::Utf8ToWide(path), kMaxCopiedBytes, bytes, Util::OpenFailure::kRefuse)) {
    case FileReadResult::kOk:
        break;
    case FileReadResult::kAbsent:
        reason = "it is gone";
        return std::string();
    case FileReadResult::kUnreadable:
        reason = "it cannot be read";
        return std::string();
    case FileReadResult::kTooLarge:
        reason = "it is too large to be copied";
        return std::string();
    }
    const std::string target = FreeNameBeside(path, ".bad");
    if (target.empty()) {
        reason = "no free name";
        return std::string();
    }
    int error = 0;
    // Opened here and not through WriteSaveFile, which would call MayWriteOver and lock the mutex
    // a second time when MayWriteOver is itself the caller.
    std::unique_ptr<Util::CFilePosix> file =
        Util::CFilePosix::Create(Util::Utf8ToWide(target), Util::FileAccess::kWrite, Util::FileCreation::kCreateNew,
                                 Util::FileShare::kNone, Util::OpenFailure::kRefuse, &error);
    if (file == nullptr) {
        reason = Util::ErrorText(error);
        return std::string();
    }
    const bool written = bytes.empty() || file->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
    // Close stands first so that it runs even after a failed write; with the operands swapped, the
    // short circuit would skip it.
    if (!file->Close() || !written) {
        reason = Util::ErrorText(file->LastError());
        return std::string();
    }
    return target;
}

}  // namespace

bool MayWriteOver(const std::u16string& path)
{
    const std::string narrow = Util::WideToUtf8(path);
    UncopiedFiles& uncopied = Uncopied();
    // Held while the copy is made, so of two threads saving the same damaged file only one copies
    // it; the other waits and then finds the path no longer listed. Nothing called below may take
    // this mutex again.
    std::scoped_lock lock(uncopied.m_mutex);
    if (uncopied.m_paths.count(narrow) == 0) {
        return true;
    }
    if (!Util::IsSaveFilePresent(path)) {
        uncopied.m_paths.erase(narrow);  // gone meanwhile: nothing is written over
        return true;
    }
    std::string reason;
    const std::string kept = CopyBeside(narrow, reason);
    if (kept.empty()) {
        Util::FileNotice(path, "is damaged and still no copy of it can be kept (" + reason + ")",
                         "it is not written over, so this save is not made");
        return false;
    }
    uncopied.m_paths.erase(narrow);
    Util::FileNotice(path, "is damaged", "a copy is kept as " + FileNameOf(kept) + " now, before it is written again");
    return true;
}

std::u16string SetAsideFile(const std::u16string& path, const std::string& suffix)
{
    const std::string narrow = Util::WideToUtf8(path);
    const std::string target = FreeNameBeside(narrow, suffix);
    // The target lies in the same folder, so the rename moves the file without copying its
    // content.
    if (target.empty() || std::rename(narrow.c_str(), target.c_str()) != 0) {
        return std::u16string();
    }
    return Util::Utf8ToWide(target);
}

bool KeepLaterVersionBeside(const std::u16string& path, uint16_t& version, std::string_view notSaved)
{
    // A version of 0 or a missing file needs no move and counts as success. For version 7, "info"
    // becomes "info.v7". On failure version stays as it was, so the next call tries again.
    if (version != 0 && Util::IsSaveFilePresent(path) && SetAsideFile(path, ".v" + std::to_string(version)).empty()) {
        Util::FileNotice(path, "belongs to a later version and could not be kept beside the new file", notSaved);
        return false;
    }
    // From here on the path belongs to the new file; a version left standing would make the next
    // save move that one aside too.
    version = 0;
    return true;
}

std::u16string SetAsideBadFile(const std::u16string& path, std::string_view problem, std::string_view outcome)
{
    const std::u16string kept = SetAsideFile(path, ".bad");
    if (kept.empty()) {
        // Fetched before the calls below, which may change errno.
        const int error = errno;
        // The path is listed only while a file is still there; if it has vanished, there is
        // nothing to protect from the next save.
        if (Util::IsSaveFilePresent(path)) {
            NoteCopied(Util::WideToUtf8(path), false);
        }
        Util::FileNotice(path, problem,
                         "it could not be set aside (" + Util::ErrorText(error) +
                             "), so it is not written over until a copy of it can be kept");
        return kept;
    }
    // Drops any entry left by an earlier failed attempt, since the damaged file now lives under
    // another name and the path is free.
    NoteCopied(Util::WideToUtf8(path), true);
    Util::FileNotice(path, problem, "kept as " + FileNameOf(Util::WideToUtf8(kept)) + ", " + std::string(outcome));
    return kept;
}

bool KeepBadCopy(const std::u16string& path, std::string_view problem, std::string_view outcome)
{
    const std::string narrow = Util::WideToUtf8(path);
    std::string reason;
    const std::string kept = CopyBeside(narrow, reason);
    // Records either outcome. If the copy failed because the file is gone, the path is still
    // listed, and MayWriteOver removes it when it finds no file there.
    NoteCopied(narrow, !kept.empty());
    if (kept.empty()) {
        Util::FileNotice(path, problem,
                         "no copy of it could be kept (" + reason + "), so it is not written over until one can be");
        return false;
    }
    Util::FileNotice(path, problem, "a copy is kept as " + FileNameOf(kept) + ", " + std::string(outcome));
    return true;
}

bool IsAllZeros(std::span<const uint8_t> bytes)
{
    // all_of is true for an empty range, so without the first test an empty file would count as
    // zero-filled.
    return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte == 0; });
}

}  // namespace App
