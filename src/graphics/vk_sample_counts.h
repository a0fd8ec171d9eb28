#pragma once
// The Vulkan side of the sample counts (see sample_counts.h): an occlusion query pool with a range of queries per
// frame in flight. When a frame slot comes round again its fence has passed, so the counts its last frame gathered
// are read without waiting, before the queries it used are reset for the new frame. Main thread.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

#include "graphics/sample_counts.h"

namespace Graphics {

class CVkSampleCounts final : public CSampleCounts {
public:
    static constexpr uint32_t kCountsPerFrame = 4096;

    ~CVkSampleCounts() override { Release(); }

    bool Create(VkDevice device, uint32_t slots);
    void Release();
    bool Enabled() const { return m_pool != VK_NULL_HANDLE; }

    // As the slot's list begins (outside any pass): reads what the slot's last frame counted, then makes the
    // queries it used ready to be written again.
    void BeginList(VkCommandBuffer list, uint32_t slot, uint64_t frame);

    uint32_t Capacity() const override { return kCountsPerFrame; }
    uint64_t Frame() const override { return m_frame; }
    void Begin(uint32_t count) override;
    void End(uint32_t count) override;
    uint64_t FinishedFrame() const override { return m_finishedFrame; }
    bool FinishedPassed(uint32_t count) const override
    {
        return count < m_finished.size() && m_finished[count] != 0;
    }

private:
    struct Slot {
        uint64_t frame = 0;   // the frame that last opened counts in this slot
        uint32_t opened = 0;  // how many, from 0
    };

    VkDevice m_device = VK_NULL_HANDLE;
    VkQueryPool m_pool = VK_NULL_HANDLE;
    VkCommandBuffer m_list = VK_NULL_HANDLE;
    std::vector<Slot> m_slots;
    uint32_t m_slot = 0;
    uint64_t m_frame = 0;
    uint64_t m_finishedFrame = 0;
    std::vector<uint8_t> m_finished;
    std::vector<uint32_t> m_readBack;
};

}  // namespace Graphics
