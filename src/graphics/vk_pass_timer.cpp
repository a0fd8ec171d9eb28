/*
 * Measures GPU time per pass with timestamp queries and CPU time per thread from /proc, and
 * appends averaged reports to a log file. Each frame slot owns kMaxStampsPerFrame queries of one
 * pool. BeginFrame writes the first stamp and a pass that drew something writes another at its
 * end, so a pass costs the difference between neighbouring stamps. Gather reads a slot when
 * BeginFrame reuses it, or at Release, and adds the times to m_sums by label. EndFrame writes a
 * report once enough frames are gathered.
 */
#include "graphics/vk_pass_timer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "graphics/pass_timing.h"
#include "graphics/vk_timestamp_pool.h"

namespace Graphics {

namespace {

std::string& LogPathStore()
{
    static std::string path;
    return path;
}

// A steady clock does not jump when the system time is changed; only differences between its
// values are used.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct ThreadTime {
    std::string name;
    double seconds = 0.0;
};

// The CPU time (user and system) of every thread of this process, by thread id.
std::map<long, ThreadTime> ReadThreadTimes()
{
    std::map<long, ThreadTime> threads;
    const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::error_code error;
    // If the directory cannot be opened, the error code form gives an end iterator and the map
    // stays empty.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream stat(task.path() / "stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t open = text.find('(');
        // A thread name may itself contain parentheses, so the last one ends it: "(a) b)" yields
        // the name "a) b".
        const size_t close = text.rfind(')');
        // A thread that ended since the listing leaves no readable text and is skipped here.
        if (open == std::string::npos || close == std::string::npos || close < open || close + 2 > text.size()) {
            continue;
        }
        // After the name: the state is field 3, user and system time fields 14 and 15.
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        double ticks = 0.0;
        for (int index = 3; fields >> field && index <= 15; ++index) {
            if (index >= 14) {
                ticks += std::strtod(field.c_str(), nullptr);
            }
        }
        const long id = std::strtol(task.path().filename().c_str(), nullptr, 10);
        // At 100 ticks per second, 150 user and 50 system ticks give 2.0 seconds.
        threads[id] = ThreadTime{text.substr(open + 1, close - open - 1), ticks / ticksPerSecond};
    }
    return threads;
}

}  // namespace

void SetPassLogPath(std::string path)
{
    LogPathStore() = std::move(path);
}

const std::string& PassLogPath()
{
    return LogPathStore();
}

bool CVkPassTimer::Create(VkPhysicalDevice physicalDevice, VkDevice device, uint32_t queueFamily, uint32_t slots,
                          const std::string& logPath)
{
    // Lets Create be called again: figures still pending go to the old log path before it is
    // replaced, and the old pool is destroyed.
    Release();
    if (logPath.empty() || device == VK_NULL_HANDLE) {
        return false;
    }
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    const uint32_t bits = QueueTimestampBits(physicalDevice, queueFamily);
    // Zero valid bits means the queue family cannot write timestamps.
    if (bits == 0 || properties.limits.timestampPeriod <= 0.0f) {
        return false;
    }
    // Keeps the valid low bits, so 36 bits give 0xFFFFFFFFF. The 64-bit case is separate because
    // shifting a 64-bit value by 64 is undefined.
    m_validMask = bits >= 64 ? ~0ull : (1ull << bits) - 1;
    m_nanosecondsPerTick = static_cast<double>(properties.limits.timestampPeriod);
    m_pool = CreateTimestampPool(device, kMaxStampsPerFrame * slots);
    if (m_pool == VK_NULL_HANDLE) {
        return false;
    }
    m_device = device;
    m_logPath = logPath;
    m_slots.assign(slots, SlotFrame{});
    m_threadSeconds.clear();
    for (const auto& [id, thread] : ReadThreadTimes()) {
        // Thread times count from the thread's start, so this baseline keeps earlier work out of
        // the first report.
        m_threadSeconds[id] = thread.seconds;
    }
    m_reportStart = SteadySeconds();
    return true;
}

void CVkPassTimer::Release()
{
    // What the last frames measured, so a short run reports too (the device is idle by now).
    for (uint32_t slot = 0; slot < m_slots.size(); ++slot) {
        Gather(slot);
    }
    // WriteReport divides by the gathered frames, so it must not run with none.
    if (m_gatheredFrames > 0) {
        WriteReport();
    }
    if (m_pool != VK_NULL_HANDLE) {
        vkDestroyQueryPool(m_device, m_pool, nullptr);
        m_pool = VK_NULL_HANDLE;
    }
    m_slots.clear();
    m_sums.clear();
}

// Forgets all measurements but keeps the pool, the slots and the log path. It belongs between
// frames, because EndPass relies on the opening stamp of an open one.
void CVkPassTimer::Restart()
{
    for (SlotFrame& frame : m_slots) {
        frame = SlotFrame{};
    }
    m_sums.clear();
    m_gatheredFrames = 0;
    m_submittedFrames = 0;
    m_threadSeconds.clear();
    for (const auto& [id, thread] : ReadThreadTimes()) {
        m_threadSeconds[id] = thread.seconds;
    }
    m_reportStart = SteadySeconds();
}

void CVkPassTimer::BeginFrame(VkCommandBuffer list, uint32_t slot)
{
    if (!Enabled() || slot >= m_slots.size()) {
        return;
    }
    // Has to precede the reset below, which wipes the results of the slot's previous frame.
    Gather(slot);
    m_slot = slot;
    m_frameOpen = true;
    m_passOpen = false;
    const uint32_t first = slot * kMaxStampsPerFrame;
    // Vulkan allows this reset only outside a render pass, so BeginFrame must be called before one
    // starts on the list.
    vkCmdResetQueryPool(list, m_pool, first, kMaxStampsPerFrame);
    vkCmdWriteTimestamp2(list, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, m_pool, first);
    m_slots[slot].stamps = 1;
}

void CVkPassTimer::BeginPass(const char* label)
{
    if (!m_frameOpen) {
        return;
    }
    m_pass = PassRecord{label != nullptr ? label : "unnamed", 0, 0};
    m_passOpen = true;
    m_passTouched = false;
}

void CVkPassTimer::CountDraw(uint32_t triangles)
{
    if (m_passOpen) {
        ++m_pass.draws;
        m_pass.triangles += triangles;
        m_passTouched = true;
    }
}

void CVkPassTimer::EndPass(VkCommandBuffer list)
{
    if (!m_passOpen) {
        return;
    }
    m_passOpen = false;
    SlotFrame& frame = m_slots[m_slot];
    // A pass without draws, or one past the slot's last query, writes no stamp. The GPU time of a
    // skipped pass then falls into the next pass that does write one.
    if (!m_passTouched || frame.stamps >= kMaxStampsPerFrame) {
        return;
    }
    vkCmdWriteTimestamp2(list, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, m_pool, m_slot * kMaxStampsPerFrame + frame.stamps);
    frame.passes.resize(frame.stamps);
    // The opening stamp belongs to no pass, so records trail stamps by one: with 3 stamps written,
    // this pass becomes record 2 and its end is stamp 3.
    frame.passes[frame.stamps - 1] = m_pass;
    ++frame.stamps;
}

void CVkPassTimer::EndFrame()
{
    if (!m_frameOpen) {
        return;
    }
    m_frameOpen = false;
    // Gathered frames lag behind submitted ones, as a slot is read only when reused, so the two
    // are counted apart.
    ++m_submittedFrames;
    if (m_gatheredFrames >= kFramesPerReport) {
        WriteReport();
    }
}

void CVkPassTimer::Gather(uint32_t slot)
{
    SlotFrame& frame = m_slots[slot];
    // One stamp alone bounds no interval, so there is nothing to read.
    if (frame.stamps < 2) {
        frame.stamps = 0;
        return;
    }
    std::vector<uint64_t> stamps(frame.stamps);
    // The wait flag blocks until the stamps are available, so the slot's earlier frame must have
    // been submitted.
    const VkResult result =
        vkGetQueryPoolResults(m_device, m_pool, slot * kMaxStampsPerFrame, frame.stamps, stamps.size() * sizeof(uint64_t),
                              stamps.data(), sizeof(uint64_t), VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
    if (result == VK_SUCCESS) {
        for (uint32_t i = 1; i < frame.stamps; ++i) {
            // The mask keeps the difference right when the counter wraps: with 36 valid bits,
            // going from 10 below the wrap to 5 after it gives 15 ticks.
            const uint64_t ticks = (stamps[i] - stamps[i - 1]) & m_validMask;
            const PassRecord& pass = frame.passes[i - 1];
            auto [entry, added] = m_sums.try_emplace(pass.label);
            if (added) {
                // The size after insertion numbers labels from 1 in order of first appearance, and
                // the report is sorted by it. Passes sharing a label add up in one row.
                entry->second.order = static_cast<uint32_t>(m_sums.size());
            }
            // For example, 50000 ticks of 2 ns are 0.1 ms.
            entry->second.milliseconds += static_cast<double>(ticks) * m_nanosecondsPerTick / 1e6;
            entry->second.draws += pass.draws;
            entry->second.triangles += pass.triangles;
        }
        // A failed read adds neither times nor a frame, so the averages stay consistent.
        ++m_gatheredFrames;
    }
    frame.stamps = 0;
    frame.passes.clear();
}

void CVkPassTimer::WriteReport()
{
    const double now = SteadySeconds();
    const double frames = static_cast<double>(m_gatheredFrames);
    std::vector<std::pair<std::string, PassSums>> rows(m_sums.begin(), m_sums.end());
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.order < b.second.order; });

    std::ostringstream report;
    char line[256];
    // The wall clock covers submitted frames: 2 seconds over 100 frames gives 20.0 ms. The lower
    // limit of 1 prevents a division by zero.
    std::snprintf(line, sizeof(line), "passes over %u frames, %.1f ms a frame by the wall clock\n", m_gatheredFrames,
                  (now - m_reportStart) * 1000.0 / static_cast<double>(std::max(m_submittedFrames, 1u)));
    report << line;
    report << "  pass                                  ms/frame   draws   triangles\n";
    double total = 0.0;
    for (const auto& [label, sums] : rows) {
        std::snprintf(line, sizeof(line), "  %-36s %9.3f %7.1f %11.0f\n", label.c_str(), sums.milliseconds / frames,
                      static_cast<double>(sums.draws) / frames, static_cast<double>(sums.triangles) / frames);
        report << line;
        total += sums.milliseconds;
    }
    std::snprintf(line, sizeof(line), "  %-36s %9.3f\n", "all passes", total / frames);
    report << line;

    // CPU time per thread over the frames submitted since the last report, busiest first.
    const std::map<long, ThreadTime> threads = ReadThreadTimes();
    std::vector<std::pair<double, std::string>> busy;
    double cpuTotal = 0.0;
    const long processId = static_cast<long>(getpid());
    for (const auto& [id, thread] : threads) {
        const auto before = m_threadSeconds.find(id);
        // A thread that started since the last report has no baseline, so its whole time counts.
        // One that went from 3.0 to 3.5 seconds spent 0.5.
        const double spent = thread.seconds - (before != m_threadSeconds.end() ? before->second : 0.0);
        m_threadSeconds[id] = thread.seconds;
        cpuTotal += spent;
        if (spent > 0.0) {
            // On Linux the main thread's id equals the process id.
            busy.emplace_back(spent, thread.name + (id == processId ? " (main)" : "") + " " + std::to_string(id));
        }
    }
    // Sorting through reverse iterators puts the largest time first.
    std::sort(busy.rbegin(), busy.rend());
    const double submitted = static_cast<double>(std::max(m_submittedFrames, 1u));
    std::snprintf(line, sizeof(line), "  CPU ms/frame, all threads: %.1f\n", cpuTotal * 1000.0 / submitted);
    report << line;
    for (const auto& [spent, name] : busy) {
        std::snprintf(line, sizeof(line), "    %-34s %9.2f\n", name.c_str(), spent * 1000.0 / submitted);
        report << line;
    }
    // Appending keeps earlier reports, and the temporary stream closes at the end of the
    // statement, which flushes the text.
    std::ofstream(m_logPath, std::ios::app) << report.str() << '\n';

    m_sums.clear();
    m_gatheredFrames = 0;
    m_submittedFrames = 0;
    // The next period starts at the time taken on entry, so time spent writing this report counts
    // towards the next one.
    m_reportStart = now;
}

}  // namespace Graphics
