#pragma once
// The Vulkan side of the pass-timing read-out (see pass_timing.h): a timestamp query pool with a range of stamps
// per frame in flight. A frame begins with a stamp; every pass that drew or cleared ends with one, labelled by the
// target it drew into. When a frame slot comes round again its fence has passed, so its stamps are read without
// waiting and added to the running sums that the next report divides by the frames it covers. Main thread.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Graphics {

class CVkPassTimer {
public:
    static constexpr uint32_t kMaxStampsPerFrame = 512;
    static constexpr uint32_t kFramesPerReport = 100;

    // Makes the query pool when a log file is named and the device can stamp its graphics queue.
    bool Create(VkPhysicalDevice physicalDevice, VkDevice device, uint32_t queueFamily, uint32_t slots,
                const std::string& logPath);
    void Release();
    bool Enabled() const { return m_pool != VK_NULL_HANDLE; }
    // Forgets what was measured since the last report, so the next one covers only the frames from now on.
    void Restart();

    // On the slot's list as it begins: gathers what the slot's last frame measured, then stamps the start.
    void BeginFrame(VkCommandBuffer list, uint32_t slot);
    // A pass into the named target begins; its draws are counted until it ends.
    void BeginPass(const char* label);
    void CountDraw(uint32_t triangles);
    void MarkClear() { m_passTouched = true; }
    // Stamps the end of the pass when it drew or cleared anything.
    void EndPass(VkCommandBuffer list);
    // After the frame's list is submitted: counts the frame and writes a report when one is due.
    void EndFrame();

private:
    struct PassRecord {
        std::string label;
        uint32_t draws = 0;
        uint64_t triangles = 0;
    };
    struct PassSums {
        double milliseconds = 0.0;
        uint64_t draws = 0;
        uint64_t triangles = 0;
        uint32_t order = 0;  // first seen, so the report keeps the frame's order
    };
    struct SlotFrame {
        std::vector<PassRecord> passes;  // one per stamp after the first
        uint32_t stamps = 0;
    };

    void Gather(uint32_t slot);
    void WriteReport();

    VkDevice m_device = VK_NULL_HANDLE;
    VkQueryPool m_pool = VK_NULL_HANDLE;
    double m_nanosecondsPerTick = 1.0;
    uint64_t m_validMask = ~0ull;
    std::string m_logPath;
    std::vector<SlotFrame> m_slots;
    uint32_t m_slot = 0;
    bool m_frameOpen = false;
    PassRecord m_pass;
    bool m_passOpen = false;
    bool m_passTouched = false;

    std::map<std::string, PassSums> m_sums;
    uint32_t m_gatheredFrames = 0;
    uint32_t m_submittedFrames = 0;
    std::map<long, double> m_threadSeconds;  // by thread id, at the last report
    double m_reportStart = 0.0;              // steady clock, seconds
};

}  // namespace Graphics
