/*
 * Runs other programs as child processes and watches them from outside through /proc and X11. Both
 * process classes start theirs through one fork-and-exec helper, which ties the child's life to
 * the test process, and both must reap it exactly once, so they keep the process id and clear it
 * or store a status once the child is gone. A virtual display has to be started first, because its
 * name is what the game's environment and the window functions take. Those functions open a
 * connection of their own for each call and share nothing but Xlib's error handler.
 */
#include "support/game_process.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/gpu_readback.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace TestSupport {

namespace {

using namespace std::chrono_literals;

// An inherited entry is dropped when an extra one has the same name up to the equals sign. With
// "DISPLAY=:5" given, "DISPLAY=:0" goes, while an inherited "DISP=1" stays, because the character
// after "DISP" in the extra entry is "L" and not "=".
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& mine : extra) {
            replaced = replaced || (mine.size() > name.size() && mine.compare(0, name.size(), name) == 0 &&
                                    mine[name.size()] == '=');
        }
        if (!replaced) {
            merged.emplace_back(text);
        }
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The exec call wants an array of char pointers closed by a null pointer. The pointers lead into
// the given strings, so those must outlive the result and stay unchanged.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Spawns with standard input from /dev/null and standard output and error into the file (or /dev/null); the child
// does not inherit the descriptor closeInChild (or -1). The child gets the signal when the test process ends, however
// it ends (a failed assertion, a crash, the test runner's time limit), so no game or X server outlives its test.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::filesystem::path& outputFile, int parentDeathSignal, int closeInChild = -1)
{
    // Everything the child needs is made before the fork: between fork and exec it may only make system calls.
    std::vector<std::string> argv = arguments;
    std::vector<std::string> env = MergedEnvironment(environment);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(env);
    const std::string outputPath = outputFile.empty() ? std::string("/dev/null") : outputFile.string();
    // Taken before the fork, so that the child can tell whether its parent is still the same
    // process.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    // The parent leaves here with the child's id, or with -1 when the fork failed.
    if (pid != 0) {
        return pid;
    }
    // The death signal only covers a parent that ends after this call. One that ended between the
    // fork and here has already handed the child to another process, which the changed parent id
    // shows.
    if (prctl(PR_SET_PDEATHSIG, parentDeathSignal) != 0 || getppid() != parent) {
        _exit(127);  // the test has already ended
    }
    if (closeInChild >= 0) {
        close(closeInChild);
    }
    const int input = open("/dev/null", O_RDONLY);
    // Append mode keeps what the file already holds and lets the parent add a line of its own
    // after the child's output.
    const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (input < 0 || output < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0) {
        _exit(127);
    }
    execvpe(argvPointers[0], argvPointers.data(), envPointers.data());
    // Reached only when the program could not be run. The parent has its process id by then, so a
    // missing program shows up as exit status 127 and not as a failed start. _exit skips the exit
    // handlers and stream buffers copied from the test process.
    _exit(127);
}

}  // namespace

// Waits until the server has really gone, so no zombie stays behind. After a start that failed
// because Xvfb ended, the id is -1 and nothing is signalled.
CVirtualDisplay::~CVirtualDisplay()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

// Learns the display number through a pipe: the server inherits the writing end, and this side
// reads digits until the newline. "7" and a newline make the name ":7". Use it once per object, as
// there is room for one process id.
bool CVirtualDisplay::Start(uint32_t width, uint32_t height, const std::filesystem::path& logFile)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return false;
    }
    // Xvfb chooses a free display number itself and writes it to the descriptor once it accepts clients.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Descriptor numbers survive fork and exec, so the number given here as text names the same
    // pipe end inside Xvfb.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0", screen,
                                     "-nolisten", "tcp"};
    // Xvfb is asked to end (not killed) with the test, so that it removes its lock file and socket.
    m_pid = Spawn(argv, {}, logFile, SIGTERM, pipeEnds[0]);
    // With this copy open, the pipe would never report its end when Xvfb dies, and the loop below
    // would run to its deadline.
    close(pipeEnds[1]);
    if (m_pid < 0) {
        close(pipeEnds[0]);
        return false;
    }
    // An upper bound only: beside software-rendered games on a loaded machine Xvfb has taken over 40 s to start.
    std::string number;
    pollfd wait{pipeEnds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 300s;
    // Each poll lasts at most 100 ms, so the deadline is looked at even while nothing arrives.
    while (std::chrono::steady_clock::now() < deadline && poll(&wait, 1, 100) >= 0) {
        char c = 0;
        if ((wait.revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        // A read of no bytes means that the writing end was closed, that is, Xvfb ended early.
        if (read(pipeEnds[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number.push_back(c);
    }
    close(pipeEnds[0]);
    if (number.empty()) {
        // Asks without blocking. A server that ended is reaped by this very call, so its id must
        // be forgotten: the system may give it to another process, which the destructor would then
        // signal. One still running keeps its id and is ended by the destructor.
        const bool ended = waitpid(m_pid, nullptr, WNOHANG) == m_pid;
        if (ended) {
            m_pid = -1;
        }
        if (!logFile.empty()) {
            std::ofstream(logFile, std::ios::app)
                << (ended ? "(Xvfb ended without a display)\n" : "(Xvfb gave no display within the limit)\n");
        }
        return false;
    }
    m_name = ":" + number;
    return true;
}

// A status of 0 or more means that the child was already reaped and its id is no longer ours to
// signal.
CChildProcess::~CChildProcess()
{
    if (m_pid > 0 && m_status < 0) {
        Kill();
    }
}

bool CChildProcess::Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                          const std::filesystem::path& errorFile)
{
    m_pid = Spawn(arguments, environment, errorFile, SIGKILL);
    m_status = -1;
    return m_pid > 0;
}

// Reaps the child as soon as it has ended and keeps the status, since the system hands it out only
// once. Exit code 3 is stored as 3, an end by signal 11 as 139. Later calls answer from the stored
// status.
bool CChildProcess::IsRunning()
{
    if (m_pid <= 0 || m_status >= 0) {
        return false;
    }
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

// Looks every 20 ms. After running out of time it answers -1, though the stored status is then 137
// from the kill, which a second call would return. A child that was never started also gives -1.
int CChildProcess::Wait(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (IsRunning()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            Kill();
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    return m_status;
}

// SIGKILL cannot be caught or ignored, so the blocking wait comes to an end. The stored status is
// 137 (128 + 9) whatever the child's own end was. Does nothing once a status is stored.
void CChildProcess::Kill()
{
    if (m_pid > 0 && m_status < 0) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_status = 128 + SIGKILL;
    }
}

uint64_t CChildProcess::ResidentBytes() const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // The kernel gives this figure in units of 1024 bytes. The conversion skips the blanks
            // and stops at the unit: "VmRSS: 2048 kB" gives 2097152.
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

double CChildProcess::CpuSeconds() const
{
    std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold blanks; the fields after its closing parenthesis are fixed.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0.0;
    }
    // Skips the parenthesis and the blank after it, so the first word read is field 3 of the line,
    // where the count below starts.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    uint64_t user = 0;
    uint64_t system = 0;
    for (int index = 3; fields >> field; ++index) {
        // Fields 14 and 15 are user and system time in clock ticks. At 100 ticks a second, 250 and
        // 50 make 3.0 seconds.
        if (index == 14) {
            user = std::stoull(field);
        } else if (index == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int RunCommand(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    CChildProcess process;
    if (!process.Start(arguments, environment)) {
        return -1;
    }
    return process.Wait(60s);
}

// Binds to port 0, which lets the system choose, then asks which port it got. The socket is closed
// again so that the caller can bind the port, and nothing reserves it in between. Answers 0 on
// failure.
uint16_t FreeLocalPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        close(fd);
    }
    return port;
}

namespace {

// Xlib's own handler ends the program on any error. A window that is being resized, reaches past the screen or has
// just gone only makes a search or a capture come back empty.
int IgnoreXError(Display* /*display*/, XErrorEvent* /*error*/)
{
    return 0;
}

// The handler holds for the whole process and is set before the connection opens. The caller
// closes the display, which is null when no server answers.
Display* OpenDisplay(const std::string& name)
{
    XSetErrorHandler(IgnoreXError);
    return XOpenDisplay(name.c_str());
}

// Searches depth first, testing a window before those inside it, so a game window that sits within
// a frame window is found too. The first match ends the search.
Window FindWindowBelow(Display* display, Window root, const std::string& title)
{
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0) {
        return 0;
    }
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (title == name) {
                found = children[i];
            }
            // Xlib allocates the name and the list of children, and the caller has to free both,
            // match or not.
            XFree(name);
        }
        if (found == 0) {
            found = FindWindowBelow(display, children[i], title);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

}  // namespace

// The window belongs to the game's connection and not to this one, so its id stays good after the
// display is closed.
unsigned long FindWindow(const std::string& displayName, const std::string& title)
{
    Display* display = OpenDisplay(displayName);
    if (display == nullptr) {
        return 0;
    }
    const Window window = FindWindowBelow(display, DefaultRootWindow(display), title);
    XCloseDisplay(display);
    return window;
}

// Width and height are written only when the pixels could be read; otherwise they keep the
// caller's values.
std::vector<uint8_t> CaptureWindow(const std::string& displayName, unsigned long window, uint32_t& width,
                                   uint32_t& height)
{
    std::vector<uint8_t> rgba;
    Display* display = OpenDisplay(displayName);
    if (display == nullptr) {
        return rgba;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) != 0) {
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image != nullptr) {
            width = static_cast<uint32_t>(attributes.width);
            height = static_cast<uint32_t>(attributes.height);
            rgba.resize(static_cast<size_t>(width) * height * 4);
            for (uint32_t y = 0; y < height; ++y) {
                for (uint32_t x = 0; x < width; ++x) {
                    const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
                    uint8_t* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                    // The shifts fit pixels laid out as 0xRRGGBB, as on the 24-bit screen asked of
                    // Xvfb: 0x336699 gives 0x33, 0x66 and 0x99. Alpha is set to opaque, as such a
                    // pixel carries none.
                    out[0] = static_cast<uint8_t>((pixel & image->red_mask) >> 16);
                    out[1] = static_cast<uint8_t>((pixel & image->green_mask) >> 8);
                    out[2] = static_cast<uint8_t>(pixel & image->blue_mask);
                    out[3] = 255;
                }
            }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return rgba;
}

bool SaveWindowPicture(const std::string& display, unsigned long window, const std::filesystem::path& path)
{
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint8_t> rgba = CaptureWindow(display, window, width, height);
    return !rgba.empty() && WritePng(path.string(), rgba, width, height);
}

// The path is fixed when the tests are compiled, so it does not depend on the working directory.
std::filesystem::path BuildFolder()
{
    return ORRIVANE_BUILD_DIR;
}

}  // namespace TestSupport
