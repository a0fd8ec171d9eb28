// A hosted world under players who join and leave one after another: the real game hosts (headless, with Mesa's
// software Vulkan device drawing off-screen) and this program joins it 2,000 times over the game's protocol, each
// player staying a moment, under 8 names used in turn or under a new name each time. What is measured is the host's
// resident memory before the joins and after them, once it has settled (a minute after the last leave), and the
// memory less the world's share: the chunks the host holds grow with what its own meshing reaches, which is no leak
// (each loaded chunk keeps 260 KiB, a meshed one 324 KiB more, and its meshes; the host's frame log counts them).
// Whatever a join leaves behind shows as growth beyond the world; it should stay within 32 MiB.
//
// Run by hand (bench/bench_host_churn); a run takes some minutes per case.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "churn/churn_player.h"
#include "support/game_process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kCycles = 2000;
constexpr auto kStay = 50ms;
constexpr auto kStartLimit = 300s;
// The host keeps meshing the ground around it for a while after it is in; the start is taken once that has settled.
constexpr auto kSettleBefore = 60s;
constexpr auto kSettleAfter = 60s;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kAllowedGrowthMiB = 32.0;

// The host's resident memory and its world's share (from the last line of its frame log), in MiB.
struct Memory {
    double resident = 0.0;
    double world = 0.0;
    double Rest() const { return resident - world; }
};

class CChurnHost {
public:
    CChurnHost()
    {
        char pattern[] = "/tmp/orrivane-churn-XXXXXX";
        m_folder = mkdtemp(pattern);
        const char* lavapipeThreads = std::getenv("LP_NUM_THREADS");
        m_game.Start({ORRIVANE_GAME_PATH},
                     {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + m_folder.string(),
                      // Lavapipe's rasteriser threads can corrupt a game's heap (Mesa 22.3.6): none, unless asked.
                      std::string("LP_NUM_THREADS=") + (lavapipeThreads != nullptr ? lavapipeThreads : "0"),
                      "ORRIVANE_HOST_WORLD=Churn", "ORRIVANE_FRAME_LOG=" + (m_folder / "frames.txt").string()},
                     m_folder / "game.log");
    }
    ~CChurnHost()
    {
        if (m_game.IsRunning()) {
            kill(m_game.Pid(), SIGTERM);
            m_game.Wait(120s);
        }
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    // True once the host plays its world and listens.
    bool WaitInGame()
    {
        const auto deadline = Clock::now() + kStartLimit;
        while (Clock::now() < deadline && m_game.IsRunning()) {
            if (LastFrame().find(" game ") != std::string::npos && (m_port = ListeningPort()) != 0) {
                return true;
            }
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    Memory Read() const
    {
        Memory memory;
        memory.resident = static_cast<double>(m_game.ResidentBytes()) / kMiB;
        std::istringstream words(LastFrame());
        std::string word;
        double chunks = 0.0;
        double meshed = 0.0;
        double meshKiB = 0.0;
        while (words >> word) {
            const size_t equals = word.find('=');
            const std::string key = word.substr(0, equals);
            const double value = equals == std::string::npos ? 0.0 : std::atof(word.c_str() + equals + 1);
            chunks = key == "chunks" ? value : chunks;
            meshed = key == "meshed" ? value : meshed;
            meshKiB = key == "meshKiB" ? value : meshKiB;
        }
        memory.world = (chunks * 260.0 + meshed * 324.0 + meshKiB) / 1024.0;
        return memory;
    }

    uint16_t Port() const { return m_port; }
    TestSupport::CChildProcess m_game;

private:
    std::string LastFrame() const
    {
        std::ifstream log(m_folder / "frames.txt");
        std::string line;
        std::string last;
        while (std::getline(log, line)) {
            last = line;
        }
        return last;
    }

    // The port the host's process listens on, from its socket descriptors and the kernel's table of TCP sockets.
    uint16_t ListeningPort() const
    {
        std::error_code error;
        std::vector<std::string> inodes;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(m_game.Pid()) + "/fd",
                                                                  error)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
            if (target.rfind("socket:[", 0) == 0) {
                inodes.push_back(target.substr(8, target.size() - 9));
            }
        }
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line);
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (state == "0A" && std::find(inodes.begin(), inodes.end(), inode) != inodes.end()) {
                return static_cast<uint16_t>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16));
            }
        }
        return 0;
    }

    std::filesystem::path m_folder;
    uint16_t m_port = 0;
};

std::u16string NameOf(int index)
{
    std::u16string name = u"Churn";
    for (char digit : std::to_string(index)) {
        name.push_back(static_cast<char16_t>(digit));
    }
    return name;
}

// Argument: 0 for a new name at every join, else the number of names used in turn.
void BM_HostJoinAndLeave2000(benchmark::State& state)
{
    const auto names = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CChurnHost host;
        if (!host.WaitInGame()) {
            state.SkipWithError("the host never got into its world");
            return;
        }
        std::this_thread::sleep_for(kSettleBefore);
        const Memory before = host.Read();
        int failed = 0;
        const auto start = Clock::now();
        for (int cycle = 0; cycle < kCycles && host.m_game.IsRunning(); ++cycle) {
            const Churn::JoinOutcome outcome = Churn::JoinAndLeave(host.Port(), NameOf(names > 0 ? cycle % names : cycle), kStay);
            failed += outcome.m_result == Churn::JoinResult::kJoined ? 0 : 1;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const Memory churned = host.Read();
        std::this_thread::sleep_for(kSettleAfter);
        const Memory after = host.Read();
        if (!host.m_game.IsRunning()) {
            state.SkipWithError("the host ended during the joins");
            return;
        }
        state.SetIterationTime(seconds / kCycles);
        state.counters["failed_joins"] = failed;
        state.counters["rss_start_MiB"] = before.resident;
        state.counters["rss_churned_MiB"] = churned.resident;
        state.counters["rss_settled_MiB"] = after.resident;
        state.counters["rss_growth_MiB"] = after.resident - before.resident;
        state.counters["world_growth_MiB"] = after.world - before.world;
        state.counters["rest_growth_MiB"] = after.Rest() - before.Rest();
        state.counters["KiB_per_join"] = (after.Rest() - before.Rest()) * 1024.0 / kCycles;
        if (failed != 0) {
            state.SkipWithError("a player could not join");
        } else if (after.Rest() - before.Rest() > kAllowedGrowthMiB) {
            state.SkipWithError("the host kept more than 32 MiB beyond its world after the joins");
        }
    }
}
BENCHMARK(BM_HostJoinAndLeave2000)
    ->ArgName("names")
    ->Arg(8)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
