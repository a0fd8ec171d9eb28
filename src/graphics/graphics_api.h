#pragma once
// The neutral graphics backend: what the application, the platform's resize chain, the input device and every GPU
// object ask of it. One instance exists, in the graphics slot of the service locator; CVkGraphics is the only
// implementation. Every operation runs on the main thread.

#include <cstdint>
#include <functional>

namespace App {
class CPanel;
}

namespace Graphics {

class CSampleCounts;

struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// A viewport in pixels with its depth range.
struct Viewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
    friend constexpr bool operator==(const Viewport&, const Viewport&) = default;
};

struct ClearRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The engine's clear flags.
inline constexpr uint32_t kClearDepth = 1;
inline constexpr uint32_t kClearStencil = 2;
inline constexpr uint32_t kClearColour = 4;
inline constexpr uint32_t kClearAll = kClearDepth | kClearStencil | kClearColour;

enum PrimitiveTopology : uint32_t {
    kTopologyPoints = 0,
    kTopologyLines = 1,
    kTopologyTriangles = 2,
    kTopologyTriangleStrip = 3,
    kTopologyPatches1 = 4,  // 4-7: patches of 1-4 control points
};

class CGraphicsAPI {
public:
    using Callback = std::function<void()>;

    CGraphicsAPI() = default;
    virtual ~CGraphicsAPI() = default;
    CGraphicsAPI(const CGraphicsAPI&) = delete;
    CGraphicsAPI& operator=(const CGraphicsAPI&) = delete;

    virtual void CreateDevice() = 0;
    virtual void CreateSwapChain(App::CPanel* pPanel) = 0;
    // Opens the main command list, runs the callback (every GPU object is made and reserves its descriptor slots),
    // makes the descriptor heaps with the reserved counts, submits and waits.
    virtual void CreateResources(const Callback& callback) = 0;
    virtual void ClearBackBuffer(uint32_t flags, uint32_t rectCount, const ClearRect* pRects) = 0;
    // Records one frame around the callback, presents it and moves to the next frame.
    virtual void RenderFrame(const Callback& callback, uint32_t rectCount, const ClearRect* pRects) = 0;
    virtual void WaitForGpu() {}
    virtual void Resize(App::CPanel* /*pPanel*/) {}
    virtual void SubmitAndWait() {}
    virtual void SetFullscreen(bool /*on*/) {}
    virtual ScreenPoint WindowToBackBuffer(ScreenPoint /*point*/) { return {}; }
    virtual void Shutdown() { m_shutDown = 1; }
    virtual void DrawProcedural(uint32_t /*topology*/, uint32_t /*vertexCount*/, uint32_t /*instanceCount*/) {}
    // The next draw writes every pixel of the bound target opaquely: a clear of it still to come may be left out.
    virtual void CoverBoundTarget() {}
    virtual bool CanToggleFullscreen() { return false; }
    virtual float GetAspectRatio() = 0;
    virtual Viewport GetViewport() = 0;
    virtual void SetViewport(const Viewport& viewport) = 0;
    virtual void PushStencilRef() = 0;
    // Popping at 0 is a broken invariant: the process ends through the fatal-exit path.
    virtual void PopStencilRef() = 0;
    virtual void QueryRaytracingSupport() {}
    // The device draws from memory the host writes directly (a software device does; so does any whose host-visible
    // memory is its own): a buffer filled through a mapping then needs no upload copy, and nobody waits for one.
    virtual bool DrawsFromHostMemory() const { return false; }
    // Counts of the depth samples draws pass, read back after their frame; none where the device cannot count.
    virtual CSampleCounts* SampleCounts() { return nullptr; }

    uint8_t m_raytracing = 0;
    uint8_t m_exclusiveFullscreen = 0;
    uint32_t m_syncInterval = 1;
    float m_clearColour[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    uint32_t m_stencilRef = 0;
    uint8_t m_shutDown = 0;
};

}  // namespace Graphics
