#include "util/file_notice.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/utf.h"

namespace Util {

namespace {

std::mutex& NoticeMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& NoticeSink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void FileNotice(std::string_view file, std::string_view problem, std::string_view outcome)
{
    std::string line = "orrivane: ";
    line.append(file).append(": ").append(problem).append("; ").append(outcome);
    // A line break inside a name would split the one line in two.
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    std::scoped_lock lock(NoticeMutex());
    if (NoticeSink()) {
        NoticeSink()(line);
        return;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void FileNotice(const std::u16string& file, std::string_view problem, std::string_view outcome)
{
    FileNotice(WideToUtf8(file), problem, outcome);
}

void SetFileNoticeSink(std::function<void(const std::string&)> sink)
{
    std::scoped_lock lock(NoticeMutex());
    NoticeSink() = std::move(sink);
}

std::string ErrorText(int error)
{
    char buffer[256];
    // The GNU form answers a pointer that may or may not be the buffer.
    return strerror_r(error, buffer, sizeof(buffer));
}

}  // namespace Util
