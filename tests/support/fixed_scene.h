#pragma once
// One fixed game scene for the renderer's picture test and frame benchmark: a world generated from the seed of the
// text "Benchmark", streamed, decorated and meshed by the job pool around a pawn at a fixed spot out to view
// distance 6, lit at 09:30, seen from a fixed eye above the ground looking north at trees, a stone arch and the
// hills beyond it, at 1280 x 720. Every frame is drawn with the same frame clock and the same random draws on the
// main thread, so the same renderer draws the same picture every time.
//
// Needs a process of its own: the job pool's threads take their graphics builders from the device present when the
// pool first starts, and the item types their models' renderers when the item list is first made; the scene makes
// both.

#include <cstdint>
#include <memory>
#include <vector>

#include "gameinfo/settings_blocks.h"

namespace TestSupport {

class CFixedScene {
public:
    static constexpr uint32_t kWidth = 1280;
    static constexpr uint32_t kHeight = 720;
    static constexpr uint32_t kViewDistance = 6;
    static constexpr int kDefaultSettings = -1;

    // Builds the scene and waits until every chunk in view is meshed.
    CFixedScene();
    ~CFixedScene();
    CFixedScene(const CFixedScene&) = delete;
    CFixedScene& operator=(const CFixedScene&) = delete;

    // False without a Vulkan device, a baked package, or when the ground never finished meshing.
    bool Ready() const { return m_ready; }
    // The video settings of a quality preset (0 to 3), as the video page writes them, or the defaults.
    void ApplyQuality(int preset);
    // The default video settings with the four effects' settings given.
    void ApplyEffects(uint8_t antiAliasing, uint8_t bloom, uint8_t ambientOcclusion, uint8_t edgeDetection);
    // One frame, waited for.
    void DrawFrame();
    // Only the 3-D pass of a frame, into the G-buffer, waited for.
    void DrawGBuffer();
    // How many runs of the chunk meshes the last frame left out as hidden (an eye standing still).
    uint32_t RunsLeftOut() const;
    // Everything found hidden is forgotten: the next frame draws the meshes whole.
    void ForgetHiddenRuns();

    // A block of the world and where it stands.
    struct PlacedBlock {
        int x = 0;
        int y = 0;
        int z = 0;
        uint16_t id = 0;
        uint8_t data = 0;
    };
    // The blocks along the eye's ray through a point of the screen (0 to 1 from the left and from the top) from the
    // first solid one it meets to the air beyond (at most count).
    std::vector<PlacedBlock> EyeRay(float across, float down, size_t count);
    // Writes the blocks into the world and draws frames until the chunks they touch are meshed again and the picture
    // has settled. Answers the fewest runs a frame left out meanwhile.
    uint32_t WriteBlocks(const std::vector<PlacedBlock>& blocks);
    // The next frame shows the block being broken, progress (0 to 1) of the way through, as a player's strikes mark
    // it for each frame.
    void MarkBreaking(const PlacedBlock& block, float progress);
    // The back buffer of the last frame, RGBA, top row first.
    std::vector<uint8_t> ReadFrame(uint32_t& width, uint32_t& height);
    // The head-up display's preview of one item (a stack of it in a slot), spun for the given seconds from rest,
    // drawn through its own chain and read back: 64 x 64 RGBA, top row first.
    std::vector<uint8_t> DrawItemPreview(uint16_t itemId, float spinSeconds);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    App::VideoSettings m_video;
    bool m_ready = false;

    void ApplyVideo();
};

}  // namespace TestSupport
