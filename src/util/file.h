#pragma once
// The file interface every save file is read and written through, with its portable flag sets.

#include <cstdint>

namespace Util {

// When a file was made or last written, in the machine's time zone. Never stored in files.
struct LocalDate {
    uint16_t year = 0;
    uint8_t month = 0;    // 0 = January
    uint8_t weekday = 0;  // 0 = Sunday
    uint16_t day = 0;     // 1-31
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint64_t fileTime = 0;  // 100-ns ticks since 1601 UTC, for ordering
};

namespace FileAccess {
inline constexpr uint32_t kRead = 1;
inline constexpr uint32_t kWrite = 2;
inline constexpr uint32_t kExecute = 4;
}  // namespace FileAccess

namespace FileShare {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kRead = 1;
inline constexpr uint32_t kWrite = 2;
inline constexpr uint32_t kDelete = 4;
}  // namespace FileShare

namespace FileCreation {
inline constexpr uint32_t kCreateAlways = 0;
inline constexpr uint32_t kCreateNew = 1;
inline constexpr uint32_t kOpenAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kTruncateExisting = 4;
}  // namespace FileCreation

namespace FileAttribute {
inline constexpr uint32_t kNormal = 0x8;
}  // namespace FileAttribute

class CFile {
public:
    virtual bool Open(const char16_t* path, uint32_t access, uint32_t creation, uint32_t share,
                      uint32_t attributes) = 0;
    virtual bool Close() = 0;
    // One read of up to byteCount bytes; the end of the file is a success with fewer bytes, possibly none.
    virtual bool Read(void* buffer, uint32_t byteCount, uint32_t* pBytesRead) = 0;
    virtual bool Write(const void* buffer, uint32_t byteCount, uint32_t* pBytesWritten) = 0;
    // The size in bytes, fetched on the first call and cached after.
    virtual int64_t Size() = 0;

protected:
    ~CFile() = default;
};

}  // namespace Util
