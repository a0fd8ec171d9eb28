#pragma once
// One off-screen Vulkan backend with every shared resource the game registers (the manifest, the interface
// resource set with the default font's atlas, the debug overlay), built and viewed once per test process the way
// the application's start-up passes do it, for the renderer's tests and benchmarks.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "graphics/chunk_vertex.h"
#include "graphics/game_post.h"
#include "graphics/interface_resources.h"
#include "graphics/post_effect.h"
#include "graphics/mesh_data.h"
#include "graphics/vk_mesh_renderer.h"

class CCameraData;

namespace Graphics {
class CMaterial;
class CRenderTexture;
class CTexture;
class CVkGraphics;
class CVkRenderTexture;
class CVkTexture;
}  // namespace Graphics

namespace TestSupport {

// A chunk vertex as a test writes it (in floats, relative to its mesh's owner); Packed gives the vertices the
// terrain's material reads (see graphics/chunk_vertex.h).
struct ChunkVertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint32_t palette[2];
    uint32_t light;
};
std::vector<Graphics::ChunkVertex> Packed(const ChunkVertex* pVertices, size_t count);

// A mesh in host-visible buffers, so a test can make one at any time (no upload is recorded): vertices and
// indices are copied in, instances are written through the renderer each frame.
struct CHostMesh {
    explicit CHostMesh(IObject* pOwner = nullptr) : mesh(pOwner), renderer(pOwner) {}
    ~CHostMesh() { renderer.Release(); }
    CHostMesh(const CHostMesh&) = delete;
    CHostMesh& operator=(const CHostMesh&) = delete;

    void Make(uint32_t topology, const void* pVertices, uint32_t vertexCount, uint32_t vertexStride,
              const void* pIndices, uint32_t indexCount, uint32_t indexSize, uint32_t instanceStride = 0,
              uint32_t instanceCapacity = 0);

    Graphics::CMeshData mesh;
    Graphics::CVkMeshRenderer renderer;
};

// A picture for the effects' tests: a fitted one-pass effect whose Render clears its target to the background and
// then each spot to its colour, and answers that it produced an image.
class CTestPicture final : public Graphics::CPostEffect {
public:
    struct Spot {
        Graphics::ClearRect rect;
        float colour[4];
    };
    CTestPicture() : CPostEffect(1) {}
    bool Render(Graphics::CPostEffect* pPrevious, Graphics::CRenderTexture* pSource) override;

    float m_background[4] = {};
    std::vector<Spot> m_spots;
};

class CGpuWorld {
public:
    static constexpr uint32_t kWidth = 160;
    static constexpr uint32_t kHeight = 96;

    // Built on first use; the working folder becomes the game's (build/bin).
    static CGpuWorld& Get();
    ~CGpuWorld();
    CGpuWorld(const CGpuWorld&) = delete;
    CGpuWorld& operator=(const CGpuWorld&) = delete;

    // False without a Vulkan device or a baked package.
    bool Ready() const { return m_ready; }
    // Puts this world's backend back into the service locator (another suite may have installed its own).
    void MakeCurrent();
    Graphics::CVkGraphics& Backend() { return *m_backend; }

    // Makes the camera the frame context's active one, and has every material forget the camera it kept from
    // earlier draws (a test's camera does not outlive its test).
    static void UseCamera(CCameraData* pCamera);
    // The registered material or texture of the name (its reference count rises, as any lookup's does).
    static Graphics::CMaterial* Material(std::string_view name);
    static Graphics::CTexture* Texture(std::string_view name);

    // Records one frame around the draw and waits until the GPU has finished it.
    void RenderFrame(const std::function<void()>& draw);
    // One game frame in the scene's order: the G-buffer cleared and drawn by draw3D and the debug shapes, the game
    // chain, its picture copied into the cleared screen target, the overlay drawn on top, the screen chain into
    // the back buffer.
    void RenderGameFrame(const std::function<void()>& draw3D, const std::function<void()>& drawOverlay = {});
    // The back buffer last rendered, RGBA, top row first.
    std::vector<uint8_t> ReadBackBuffer(uint32_t& width, uint32_t& height);
    // The resize chain of the platform for a new back-buffer size: backend, registries, both chains.
    void Resize(uint32_t width, uint32_t height);
    std::vector<uint8_t> ReadColour(const Graphics::CTexture* pTexture, uint32_t width, uint32_t height,
                                    uint32_t bytesPerPixel);
    std::vector<float> ReadFloats(const Graphics::CTexture* pTexture, uint32_t width, uint32_t height,
                                  uint32_t channels);
    // A G-buffer's normals (x, y, z, w a pixel) from the halves its two packed targets hold.
    std::vector<float> ReadNormals(const Graphics::CRenderTexture& gbuffer, uint32_t width, uint32_t height);

    Graphics::InterfaceResourceSet m_interface;
    Graphics::CTexture* m_fontAtlas = nullptr;
    // Test aids: a 32 × 32 RGBA8 canvas with a stencil depth buffer, and two 4 × 4 swatches cleared to red and to
    // blue at every frame's start.
    static constexpr uint32_t kCanvasSide = 32;
    Graphics::CVkRenderTexture* m_canvas = nullptr;
    Graphics::CVkRenderTexture* m_swatches[2] = {};
    // A 32 × 32 G-buffer: three R32G32B32A32_FLOAT targets and a readable D32_FLOAT depth buffer.
    Graphics::CVkRenderTexture* m_gbuffer = nullptr;
    // The game's two chains, fitted to the back buffer, configured by the default video settings.
    App::CGamePost m_post;
    App::CGameChaos m_chaos;
    // Test pictures fitted to the back buffer: one of floats, one of 8-bit colour.
    CTestPicture m_floatPicture;
    CTestPicture m_bytePicture;
    // The particle effect, which the game chain does not list, made here so its drawing can be seen.
    Graphics::CPostParticles m_particles;
    // Eleven float targets fitted to the back buffer, for a test's or benchmark's own chain of passes: a target
    // made after the descriptor heaps exist has no slot of its own, so they are made here with the others and
    // remade to the sizes wanted.
    static constexpr uint32_t kSpareTargets = 11;
    Graphics::CPostEffect m_spareTargets{kSpareTargets};
    double m_buildSeconds = 0.0;  // the creation pass: every texture, shader instance and material

private:
    CGpuWorld();
    void Build();
    void Shutdown();

    Graphics::CVkGraphics* m_backend = nullptr;
    std::vector<uint8_t> m_atlasPixels;
    bool m_ready = false;
};

// Holds Mesa's software driver loaded to the end of the process (once its device exists). It is unloaded when the
// device goes, and LeakSanitizer could then name the blocks it keeps by no module at all; held open, they are
// reported (and suppressed) as that driver's own.
void HoldSoftwareDriverLoaded();

}  // namespace TestSupport
