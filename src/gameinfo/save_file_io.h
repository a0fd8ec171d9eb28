#pragma once
// Whole-file reads and atomic writes of the game's small save files, with little-endian record readers and writers.
//
// A save file is read into memory whole and parsed from there, so every count and length a file carries is checked
// against what is actually left of it before anything is taken over. Writers build the file in memory and hand it to
// the atomic save of the file layer in one piece: a failed save leaves the previous file as it was and is reported.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "core/md5.h"
#include "util/file_posix.h"

namespace App {

// Reads fields from a byte span; a read that would pass the end takes nothing and answers false.
class CByteReader {
public:
    explicit CByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool U8(uint8_t& value);
    bool U16(uint16_t& value);
    bool U32(uint32_t& value);
    bool I32(int32_t& value);
    bool U64(uint64_t& value);
    bool F32(float& value);
    bool Bytes(void* out, size_t count);
    bool Digest(Util::PasswordDigest& digest);
    // A string field: one length byte, then that many UTF-8 bytes; the text ends at its first zero byte.
    bool String(std::u16string& text);

    size_t Remaining() const { return m_bytes.size() - m_offset; }
    size_t Offset() const { return m_offset; }
    bool AtEnd() const { return m_offset == m_bytes.size(); }
    // The next count bytes, or an empty span (nothing taken) when fewer are left.
    std::span<const uint8_t> Take(size_t count);

private:
    std::span<const uint8_t> m_bytes;
    size_t m_offset = 0;
};

// Appends little-endian fields to a growing byte vector.
class CByteWriter {
public:
    void U8(uint8_t value) { m_bytes.push_back(value); }
    void U16(uint16_t value);
    void U32(uint32_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void U64(uint64_t value);
    void F32(float value);
    void Bytes(const void* bytes, size_t count);
    void Digest(const Util::PasswordDigest& digest);
    // A string field; a text longer than 255 UTF-8 bytes is cut at the last whole character that fits.
    void String(const std::u16string& text);
    // Overwrite a u16 written earlier (a count known only after the records).
    void PatchU16(size_t offset, uint16_t value);

    std::vector<uint8_t> m_bytes;
};

enum class FileReadResult {
    kOk,
    kAbsent,      // no file, or the path is a folder
    kUnreadable,  // present but could not be opened or read whole
    kTooLarge,    // larger than the caller allows
};

// Reads a present save file whole into out (at most maxBytes). With OpenFailure::kRefuse an open that would end the
// process (no access) answers kUnreadable instead.
FileReadResult ReadSaveFile(const std::u16string& path, size_t maxBytes, std::vector<uint8_t>& out,
                            Util::OpenFailure failure = Util::OpenFailure::kFatal);

// Writes the bytes through the atomic save; false when the file could not be written whole, which a notice line
// says (the file, the system's reason, and that the previous file is kept). With OpenFailure::kRefuse a path that
// cannot be written (a folder, a read-only file) is a refusal, not a fatal end. A damaged file of which no copy could
// be kept yet is written over only once a copy of it is made (see MayWriteOver). With FolderSync::kByCaller the
// folder is not flushed after the rename; the caller does that once for the files it saves together.
bool WriteSaveFile(const std::u16string& path, std::span<const uint8_t> bytes,
                   Util::OpenFailure failure = Util::OpenFailure::kFatal,
                   Util::FolderSync sync = Util::FolderSync::kOnCommit);

// Whether a save may replace the file at path. A damaged file of which no copy could be kept (a full disk, a folder
// that refuses the rename) stays as the only evidence of what it held: before anything is written over it, a copy
// is tried again; false, with a notice line, while none can be made.
bool MayWriteOver(const std::u16string& path);

// Moves a file out of the way without overwriting anything: path + suffix, or suffix + "1", "2" ... when that name
// is taken. Answers the new path, or an empty text when the rename failed.
std::u16string SetAsideFile(const std::u16string& path, const std::string& suffix);

// Before a save writes over a file of a later version that its load left alone (version not 0): the file is kept
// beside as path + ".v<version>" (or a free name after it) and version becomes 0. False, with a notice line ending
// in notSaved, when it could not be moved; the save must then not be made.
bool KeepLaterVersionBeside(const std::u16string& path, uint16_t& version, std::string_view notSaved);

// A damaged file set aside as path + ".bad" (or ".bad1" ...), said in one notice line: what was wrong with it, where
// it was kept and what the game does instead (outcome). Answers the new path, or an empty text when it could not be
// moved; the line then says so, the caller must not write over the file, and no save does until a copy is kept.
std::u16string SetAsideBadFile(const std::u16string& path, std::string_view problem, std::string_view outcome);

// A damaged file of which only parts were refused: a copy is kept beside it as path + ".bad" (or ".bad1" ...) before
// the game writes the file again with what it kept, and one notice line says so. The copy is written as every save
// is, so a copy that fails leaves nothing behind. False when no copy could be made (the line says that too): the
// caller then leaves the file as it is, and no save writes over it until a copy can be kept.
bool KeepBadCopy(const std::u16string& path, std::string_view problem, std::string_view outcome);

// Bytes that are there and all zero: a file whose blocks were lost and zero-filled, not a record the game wrote.
bool IsAllZeros(std::span<const uint8_t> bytes);

}  // namespace App
