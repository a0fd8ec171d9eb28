#pragma once
// An interface drawn the way the game draws it, off-screen: a Vulkan backend with a 1280 × 720 target, the real SDL
// input device fed by hand, every resource the game registers built in one creation pass with the interface
// toolkit's fonts and materials. A test builds the stage once per process, draws frames of its page and writes them
// as PNG for a person to look at.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace App {
class CGameChaos;
class CInputSdl;
}  // namespace App

namespace Graphics {
class CVkGraphics;
class CVkRenderTexture;
}  // namespace Graphics

namespace TestSupport {

class CUiStage {
public:
    static constexpr uint32_t kWidth = 1280;
    static constexpr uint32_t kHeight = 720;

    // The working folder becomes the game's (build/bin); init runs inside the creation pass, after the manifest and
    // the toolkit's resources are registered, postInit once everything is uploaded. False without a Vulkan device
    // or a baked package.
    bool Build(const std::function<void()>& init, const std::function<void()>& postInit);
    // Waits for the GPU, runs the release, then gives everything back.
    void Shutdown(const std::function<void()>& release);
    bool Ready() const { return m_ready; }

    // One frame of the page into the target, cleared first, with the shared batches drawn on top; read back as RGBA.
    std::vector<uint8_t> Draw(const std::function<void()>& render);
    // The same frame drawn the way a game frame ends: into the screen target, then through the film grain with
    // these three strengths into the back buffer, which is read back.
    std::vector<uint8_t> DrawThroughGrain(const std::function<void()>& render, const std::array<float, 3>& grain);
    App::CInputSdl& Device() { return *m_device; }

private:
    Graphics::CVkGraphics* m_backend = nullptr;
    Graphics::CVkRenderTexture* m_target = nullptr;
    App::CGameChaos* m_screenChain = nullptr;
    App::CInputSdl* m_device = nullptr;
    bool m_ready = false;
};

// The colour at a pixel of an RGBA read-back of the stage; black off the picture.
struct Rgb {
    int r;
    int g;
    int b;
};
Rgb PixelAt(const std::vector<uint8_t>& rgba, float x, float y);
// Whether any pixel of the rectangle {x, y, width, height} is brighter than the black background.
bool AnyLit(const std::vector<uint8_t>& rgba, float x, float y, float width, float height);

}  // namespace TestSupport
