#pragma once
// The real program run as a player would run it, for the end-to-end tests and the game's benchmark: a virtual X
// display of its own for each window, the game started with its own environment, its resident memory read from
// outside, its window found, pictured and driven with xdotool.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

// An Xvfb server on the first free display number (Xvfb picks it), stopped when the object dies or the test process
// ends.
class CVirtualDisplay {
public:
    CVirtualDisplay() = default;
    ~CVirtualDisplay();
    CVirtualDisplay(const CVirtualDisplay&) = delete;
    CVirtualDisplay& operator=(const CVirtualDisplay&) = delete;

    // False when Xvfb is missing, ended, or did not come up within minutes. Its output goes to the log file when one
    // is named, with a last line saying why it did not come up.
    bool Start(uint32_t width = 1280, uint32_t height = 720, const std::filesystem::path& logFile = {});
    // ":<number>", for DISPLAY.
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// A child process with the parent's environment plus the given "NAME=value" entries (which replace any of the same
// name), its standard output and error into a file; killed when the object dies while it still runs, or when the
// test process ends in any way.
class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               const std::filesystem::path& errorFile = {});
    pid_t Pid() const { return m_pid; }
    bool IsRunning();
    // The exit status (128 + the signal for a signal); -1 when it has not ended within the limit (it is then
    // killed).
    int Wait(std::chrono::milliseconds limit);
    // SIGKILL and reap.
    void Kill();
    // The resident set from /proc, in bytes; 0 once it has ended.
    uint64_t ResidentBytes() const;
    // The CPU time (user and system) it has used so far, in seconds.
    double CpuSeconds() const;

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

// Runs a command to its end and gives back its exit status (-1 when it could not start or took over 60 s).
int RunCommand(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});

// The first free TCP port on 127.0.0.1 at the time of the call.
uint16_t FreeLocalPort();

// The window of that exact title on the display, or 0.
unsigned long FindWindow(const std::string& display, const std::string& title);
// The window's pixels as 8-bit RGBA, top row first; empty when they cannot be read.
std::vector<uint8_t> CaptureWindow(const std::string& display, unsigned long window, uint32_t& width,
                                   uint32_t& height);

// The window's picture as a PNG file; false when it cannot be read or written.
bool SaveWindowPicture(const std::string& display, unsigned long window, const std::filesystem::path& path);

// The build folder, where tests keep the pictures people look at.
std::filesystem::path BuildFolder();

}  // namespace TestSupport
