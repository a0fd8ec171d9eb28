// A hosted world under a player who joins and leaves as fast as a client can: the real game hosts (headless, with
// Mesa's software Vulkan device drawing off-screen) and this program joins it 2,000 times over the game's protocol,
// leaving again as soon as it is in, under one name over and over, under 8 names in turn, or under a new name each
// time. Every leave makes the host save the player's files, and a name comes back only once they are written.
//
// What is measured: the joins a second; the host's resident memory before the joins and after them, once it has
// settled (a minute after the last leave), and that memory less the world's share, whose growth should stay within
// 32 MiB (the chunks the host holds grow with what its own meshing reaches, which is no leak: each loaded chunk keeps
// 8 KiB and the sections of its cells that are not one value throughout, a chunk a pass needs its bordered snapshot
// of 324 KiB, and the meshes their vertices and indices; the host's frame log counts them all); the host's frame
// times from its frame log, before the joins (the machine's own) and from the first join to the settled end, every
// one of which should stay under 100 ms; and how long the host takes to end on SIGTERM afterwards. The host draws
// the smallest view its options offer (640 x 480, view distance 4, the lowest quality), so its frames show the game
// loop's work rather than the software renderer's.
//
// Run by hand (bench/bench_host_churn); a run takes some minutes per case. ORRIVANE_BENCH_GAME names another build's
// game to measure (an older one, side by side).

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
#include "support/small_view.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kCycles = 2000;
constexpr auto kStartLimit = 300s;
// The host keeps meshing the ground around it for a while after it is in; the start is taken once that has settled.
constexpr auto kSettleBefore = 60s;
constexpr auto kSettleAfter = 60s;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kAllowedGrowthMiB = 32.0;
constexpr double kFrameLimitMs = 100.0;
constexpr auto kExitLimit = 1200s;
// The memory is read this many joins apart while they go on.
constexpr int kPeakSampleCycles = 50;

int64_t SteadyMicroseconds(Clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
}

// The lengths of the frames that ended in a span, in milliseconds.
struct Frames {
    std::vector<double> lengths;

    double Longest() const { return lengths.empty() ? 0.0 : *std::max_element(lengths.begin(), lengths.end()); }
    double Percentile(double share) const
    {
        if (lengths.empty()) {
            return 0.0;
        }
        std::vector<double> sorted = lengths;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<size_t>(share * static_cast<double>(sorted.size())))];
    }
    size_t Over(double limit) const
    {
        return static_cast<size_t>(
            std::count_if(lengths.begin(), lengths.end(), [&](double ms) { return ms >= limit; }));
    }
};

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
        // The smallest view, vertical sync off (the frame cap, 300, stays far above these frames).
        TestSupport::ChooseSmallestView(m_folder, false);
        const char* lavapipeThreads = std::getenv("LP_NUM_THREADS");
        const char* game = std::getenv("ORRIVANE_BENCH_GAME");
        m_game.Start({game != nullptr ? game : ORRIVANE_GAME_PATH},
                     {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + m_folder.string(),
                      // Lavapipe's rasteriser threads can corrupt a game's heap (Mesa 22.3.6): none, unless asked.
                      std::string("LP_NUM_THREADS=") + (lavapipeThreads != nullptr ? lavapipeThreads : "0"),
                      "ORRIVANE_HOST_WORLD=Churn", "ORRIVANE_FRAME_LOG=" + (m_folder / "frames.txt").string()},
                     m_folder / "game.log");
    }
    ~CChurnHost()
    {
        Stop();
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
        double snapshots = 0.0;
        double cellKiB = 0.0;
        double meshKiB = 0.0;
        while (words >> word) {
            const size_t equals = word.find('=');
            const std::string key = word.substr(0, equals);
            const double value = equals == std::string::npos ? 0.0 : std::atof(word.c_str() + equals + 1);
            chunks = key == "chunks" ? value : chunks;
            snapshots = key == "snapshots" ? value : snapshots;
            cellKiB = key == "cellKiB" ? value : cellKiB;
            meshKiB = key == "meshKiB" ? value : meshKiB;
        }
        memory.world = (chunks * 8.0 + cellKiB + snapshots * 324.0 + meshKiB) / 1024.0;
        return memory;
    }

    // Seconds from SIGTERM until the host has ended (saving its world and players first); negative when it did not
    // end within the limit.
    double Stop()
    {
        if (!m_game.IsRunning()) {
            return 0.0;
        }
        const auto start = Clock::now();
        kill(m_game.Pid(), SIGTERM);
        const bool ended = m_game.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kExitLimit)) >= 0;
        return ended ? std::chrono::duration<double>(Clock::now() - start).count() : -1.0;
    }

    // The frames that ended between the two times.
    Frames FramesBetween(Clock::time_point from, Clock::time_point to) const
    {
        Frames frames;
        std::ifstream log(m_folder / "frames.txt");
        std::string line;
        int64_t previous = -1;
        while (std::getline(log, line)) {
            const int64_t end = std::atoll(line.c_str());
            if (previous >= 0 && end > SteadyMicroseconds(from) && end <= SteadyMicroseconds(to)) {
                frames.lengths.push_back(static_cast<double>(end - previous) / 1000.0);
            }
            previous = end;
        }
        return frames;
    }

    uint16_t Port() const { return m_port; }
    TestSupport::CChildProcess m_game;

private:

    // The log's last line, read from its end (the log grows with every frame).
    std::string LastFrame() const
    {
        std::ifstream log(m_folder / "frames.txt", std::ios::binary | std::ios::ate);
        const std::streamoff size = log.tellg();
        log.seekg(std::max<std::streamoff>(0, size - 4096));
        std::string line;
        std::string last;
        while (std::getline(log, line)) {
            last = line.empty() ? last : line;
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
        const Frames calm = host.FramesBetween(start - kSettleBefore / 2, start);
        double peakRest = before.Rest();
        for (int cycle = 0; cycle < kCycles && host.m_game.IsRunning(); ++cycle) {
            // In again as soon as out: the client's own pace.
            const Churn::JoinOutcome outcome =
                Churn::JoinAndLeave(host.Port(), NameOf(names > 0 ? cycle % names : cycle), 0ms);
            failed += outcome.m_result == Churn::JoinResult::kJoined ? 0 : 1;
            if (cycle % kPeakSampleCycles == 0) {
                peakRest = std::max(peakRest, host.Read().Rest());
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const Memory churned = host.Read();
        peakRest = std::max(peakRest, churned.Rest());
        std::this_thread::sleep_for(kSettleAfter);
        const Memory after = host.Read();
        const Frames churning = host.FramesBetween(start, Clock::now());
        if (!host.m_game.IsRunning()) {
            state.SkipWithError("the host ended during the joins");
            return;
        }
        const double exitSeconds = host.Stop();
        state.SetIterationTime(seconds / kCycles);
        state.counters["joins_per_s"] = kCycles / seconds;
        state.counters["failed_joins"] = failed;
        state.counters["rss_start_MiB"] = before.resident;
        state.counters["rss_churned_MiB"] = churned.resident;
        state.counters["rss_settled_MiB"] = after.resident;
        state.counters["rss_growth_MiB"] = after.resident - before.resident;
        state.counters["world_growth_MiB"] = after.world - before.world;
        state.counters["rest_growth_MiB"] = after.Rest() - before.Rest();
        state.counters["rest_peak_growth_MiB"] = peakRest - before.Rest();
        state.counters["KiB_per_join"] = (after.Rest() - before.Rest()) * 1024.0 / kCycles;
        state.counters["calm_frame_max_ms"] = calm.Longest();
        state.counters["frame_median_ms"] = churning.Percentile(0.5);
        state.counters["frame_p99_ms"] = churning.Percentile(0.99);
        state.counters["frame_max_ms"] = churning.Longest();
        state.counters["frames_over_100ms"] = static_cast<double>(churning.Over(kFrameLimitMs));
        state.counters["exit_s"] = exitSeconds;
        // The figures also when the run fails below (a failed run shows no counters).
        std::printf("names %d: %.1f joins/s, %d failed; resident %.0f -> %.0f MiB, beyond the world %+.1f MiB at the "
                    "most while joining, %+.1f MiB settled; frames calm max %.0f ms, churning median %.0f, p99 %.0f, "
                    "max %.0f ms, %zu of %zu at 100 ms or more; exit %.1f s\n",
                    names, kCycles / seconds, failed, before.resident, after.resident, peakRest - before.Rest(),
                    after.Rest() - before.Rest(), calm.Longest(), churning.Percentile(0.5), churning.Percentile(0.99),
                    churning.Longest(), churning.Over(kFrameLimitMs), churning.lengths.size(), exitSeconds);
        std::fflush(stdout);
        if (failed != 0) {
            state.SkipWithError("a player could not join");
        } else if (peakRest - before.Rest() > kAllowedGrowthMiB || after.Rest() - before.Rest() > kAllowedGrowthMiB) {
            state.SkipWithError("the host took more than 32 MiB beyond its world for the joins");
        } else if (churning.Longest() >= kFrameLimitMs) {
            state.SkipWithError("a frame of the host took 100 ms or more while players came and went");
        } else if (exitSeconds < 0.0) {
            state.SkipWithError("the host did not end on SIGTERM");
        }
    }
}
BENCHMARK(BM_HostJoinAndLeave2000)
    ->ArgName("names")
    ->Arg(1)
    ->Arg(8)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
