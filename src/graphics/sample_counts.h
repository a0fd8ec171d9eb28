#pragma once
// Counts of the depth samples draws pass, read back once their frame has finished. A frame opens numbered counts
// around the draws to measure (boxes drawn only into the depth test); when the frame's slot comes round again its
// counts are read without waiting, so the frames after it can tell which of its boxes showed. Where the device has no
// occlusion queries the backend has none. Main thread.

#include <cstdint>

namespace Graphics {

class CSampleCounts {
public:
    virtual ~CSampleCounts() = default;

    // How many counts a frame may open; every count a frame opens is below this.
    virtual uint32_t Capacity() const = 0;
    // The frame being recorded, as every frame stamps its counts.
    virtual uint64_t Frame() const = 0;
    // Inside a pass, around the draws whose samples count n gathers (one count at a time, each opened once).
    virtual void Begin(uint32_t count) = 0;
    virtual void End(uint32_t count) = 0;
    // Of the last finished frame that opened counts: its stamp (0 before any), and whether its count n passed any
    // sample (false for counts it did not open).
    virtual uint64_t FinishedFrame() const = 0;
    virtual bool FinishedPassed(uint32_t count) const = 0;
};

}  // namespace Graphics
