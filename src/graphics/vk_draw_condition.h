#pragma once
// A word per frame in flight that the pixel stage of one pass may set, and on which draws later in the same frame
// are made conditional: the device skips them while the word is still zero. The word is cleared before the pass
// that may set it, bound to that pass's shader as its storage buffer (an unordered slot), and made visible to the
// conditioned draws after it. Where the device cannot condition draws, the word is still cleared and written, and
// nothing is skipped. Main thread.

#include <vulkan/vulkan.h>

#include <cstdint>

#include "graphics/uav_buffer.h"
#include "graphics/vk_gpu_buffer.h"

namespace Graphics {

class CVkGraphics;

class CVkDrawCondition final : public CUAVBuffer {
public:
    static constexpr uint32_t kSlots = 2;  // the backend's frames in flight

    ~CVkDrawCondition() override { Release(); }

    void Create() override;
    void Release() override;
    // The word of the frame being recorded.
    void Bind(uint32_t* pRootIndex) override;

    // Outside any pass: the frame's word to zero, ready for the pixel stage to set.
    void Clear();
    // Whether the list being recorded cleared the word, so that a pass after the clear may have set it.
    bool ClearedInThisList() const;
    // Outside any pass, after the pass that may set the word: its value made visible to the draws conditioned on
    // it. False where the device cannot condition draws; Begin and End then do nothing.
    bool Settle();
    // Inside a pass, around the draws that count only where the word was set (inverted: only where it was not).
    void Begin(bool inverted = false);
    void End();

private:
    CVkGraphics* m_backend = nullptr;
    VkGpuBuffer m_words[kSlots];
    uint64_t m_clearedList = 0;  // the list generation whose list cleared the word, 0 before any
    bool m_active = false;
    PFN_vkCmdBeginConditionalRenderingEXT m_begin = nullptr;
    PFN_vkCmdEndConditionalRenderingEXT m_end = nullptr;
};

}  // namespace Graphics
