/*
 * Formats a debug line and passes it to the installed sink, or to standard error when the
 * environment asks for that. One mutex guards the sink and the output, and an atomic flag lets
 * DebugLog leave early without taking it.
 */
#include "core/debug_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/utf.h"

namespace {

constexpr size_t kLogBufferSize = 1024;

std::mutex& LogMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::u16string&)>& LogSink()
{
    static std::function<void(const std::u16string&)> sink;
    return sink;
}

// Whether a sink is installed, readable without the lock.
std::atomic<bool> g_hasSink{false};

bool LogToStandardError()
{
    // Read once, on first use; later changes to the environment have no effect.
    static const bool enabled = std::getenv("ORRIVANE_DEBUG_LOG") != nullptr;
    return enabled;
}

}  // namespace

std::u16string WidenLogText(std::string_view text)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text) {
        // Sign-extends each byte, so 0xE9 becomes 0xFFE9; no UTF-8 is decoded.
        wide.push_back(static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(c))));
    }
    return wide;
}

void SetDebugLogSink(std::function<void(const std::u16string&)> sink)
{
    std::scoped_lock lock(LogMutex());
    LogSink() = std::move(sink);
    g_hasSink.store(static_cast<bool>(LogSink()));
}

void DebugLog(int level, int channel, const char* format, ...)
{
    // Drops levels outside 0 to 7 and channels outside 0 to 2047, negative ones included.
    if (level != (level & 7) || channel != (channel & 0x7FF)) {
        return;
    }
    // Nothing listens in a normal run: the line is not even formatted.
    if (!g_hasSink.load() && !LogToStandardError()) {
        return;
    }
    char buffer[kLogBufferSize];
    va_list values;
    va_start(values, format);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, values);
    va_end(values);
    // A line of 1024 bytes or more, or a failed format, goes out empty rather than cut short.
    const std::string_view text = length < 0 || static_cast<size_t>(length) >= kLogBufferSize
                                      ? std::string_view()
                                      : std::string_view(buffer, static_cast<size_t>(length));
    const std::u16string wide = WidenLogText(text);

    // Held while the sink runs, so a sink must not log or replace itself: the mutex is not
    // recursive.
    std::scoped_lock lock(LogMutex());
    if (LogSink()) {
        LogSink()(wide);
    } else if (LogToStandardError()) {
        const std::string line = Util::WideToUtf8(wide) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}
