#pragma once
// Boxes tested against the depth of what a frame drew: after the draws, each box is drawn into the depth test alone,
// counting the samples of it that lie nearer than what is drawn there. A box that passed none holds nothing the frame
// could show. The counts come back once the frame has finished, for the callers to tell which boxes passed. Where the
// backend cannot count samples nothing is tested. Main thread.

#include <cstdint>
#include <vector>

namespace Graphics {

class CSampleCounts;
class CMatDepthBox;

class CDepthBoxTests {
public:
    static constexpr uint32_t kNone = ~0u;

    // As the frame's 3-D drawing begins: the boxes of the frame before are forgotten.
    void BeginFrame();
    bool Enabled() const { return m_counts != nullptr && m_material != nullptr; }
    // A box to test (world units, its low and high corners); its number, or kNone when it cannot be tested.
    uint32_t Add(const float low[3], const float high[3]);
    // Inside the 3-D pass, after the draws the boxes are tested against: draws each box added since BeginFrame into
    // the depth test, counting its samples.
    void Run();

    // The frame being recorded, as the boxes' counts are stamped (0 without counts).
    uint64_t Frame() const;
    // The last finished frame that tested boxes, whose counts are back (0 for none).
    uint64_t FinishedFrame() const;
    // Whether the counts of the given frame are back.
    bool Finished(uint64_t frame) const;
    // Whether box n of a finished frame passed a sample.
    bool Passed(uint64_t frame, uint32_t box) const;

private:
    struct Box {
        float low[3];
        float high[3];
    };

    CSampleCounts* m_counts = nullptr;
    CMatDepthBox* m_material = nullptr;
    std::vector<Box> m_boxes;
};

}  // namespace Graphics
