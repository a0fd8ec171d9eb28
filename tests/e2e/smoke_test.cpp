// The real program under a virtual X display: it opens its window, and closing the window ends it with status 0.
// The test starts itself again under xvfb-run, so it runs on a virtual display of its own.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/game_process.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Upper bounds only, generous for a loaded machine and a sanitizer build: the program reads its close only once its
// start-up (every shader compiled, every resource built) is over.
constexpr auto kWindowWait = 120s;
constexpr auto kExitWait = 240s;
// Set in the environment of the run that xvfb-run starts.
constexpr const char* kInsideXvfb = "ORRIVANE_SMOKE_INSIDE_XVFB";

// The environment minus one variable.
std::vector<char*> EnvironmentWithout(const char* name)
{
    std::vector<char*> env;
    const size_t length = std::strlen(name);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, name, length) != 0 || (*entry)[length] != '=') {
            env.push_back(*entry);
        }
    }
    env.push_back(nullptr);
    return env;
}

pid_t Spawn(const std::vector<std::string>& arguments, std::vector<char*>& env)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) {
        return -1;
    }
    return pid;
}

// Waits for the child; -1 when it has not ended in time (it is then killed).
int WaitForExit(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

void SendClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

TEST(SmokeTest, RealProgramOpensItsWindowAndClosingItEndsWithStatusZero)
{
    const char* displayName = std::getenv("DISPLAY");
    if (std::getenv(kInsideXvfb) == nullptr) {
        // Run this same test again on a virtual display of its own, whatever desktop there may be: no window
        // manager there resizes or hides the window.
        std::vector<char*> env = EnvironmentWithout("SDL_VIDEODRIVER");
        std::string marker = std::string(kInsideXvfb) + "=1";
        env.insert(env.end() - 1, marker.data());
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const pid_t pid = Spawn({"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", self,
                                 "--gtest_filter=SmokeTest.RealProgramOpensItsWindowAndClosingItEndsWithStatusZero"},
                                env);
        if (pid < 0) {
            GTEST_SKIP() << "xvfb-run is not available";
        }
        EXPECT_EQ(WaitForExit(pid, kWindowWait + kExitWait + 10s), 0);
        return;
    }
    ASSERT_TRUE(displayName != nullptr && *displayName != '\0');

    Display* display = XOpenDisplay(displayName);
    ASSERT_NE(display, nullptr);
    std::vector<char*> env = EnvironmentWithout("SDL_VIDEODRIVER");
    // Read only by sanitizer builds of the program: the arena's resources and Mesa's own blocks (see the file).
    std::string leakOptions = "LSAN_OPTIONS=suppressions=" ORRIVANE_APP_TEST_DIR "/arena_objects.supp";
    env.insert(env.end() - 1, leakOptions.data());
    const pid_t game = Spawn({ORRIVANE_GAME_PATH}, env);
    ASSERT_GT(game, 0);

    Window window = 0;
    const auto deadline = std::chrono::steady_clock::now() + kWindowWait;
    while (window == 0 && std::chrono::steady_clock::now() < deadline) {
        window = TestSupport::FindWindow(displayName, "Orrivane");
        if (window == 0) {
            std::this_thread::sleep_for(50ms);
        }
    }
    ASSERT_NE(window, 0u) << "the game window never appeared";
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display, window, &attributes), 0);
    EXPECT_EQ(attributes.width, 1280);
    EXPECT_EQ(attributes.height, 720);
    // Let it run a few frames before closing.
    std::this_thread::sleep_for(300ms);
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, WNOHANG), 0) << "the game ended before it was closed";

    SendClose(display, window);
    EXPECT_EQ(WaitForExit(game, kExitWait), 0);
    XCloseDisplay(display);
}

}  // namespace
