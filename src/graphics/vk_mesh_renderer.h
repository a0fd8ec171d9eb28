#pragma once
// The Vulkan mesh renderer. Static buffers are device-local and filled by copies recorded on the builder's list
// (or the main list); dynamic ones live in host-visible memory (instances stay mapped, two buffers alternating
// between frames unless told to keep one). Vertex strides are given when the buffers are bound.

#include <vulkan/vulkan.h>

#include "graphics/mesh_renderer.h"
#include "graphics/vk_gpu_buffer.h"

namespace Graphics {

class CVkGraphics;

class CVkMeshRenderer final : public CMeshRenderer {
public:
    // inArena: lives as long as the program (linear arena); otherwise from the aligned heap, to be freed through
    // the deferred-destruction queue.
    static CVkMeshRenderer* Allocate(IObject* pOwner, bool inArena);

    using CMeshRenderer::CMeshRenderer;
    ~CVkMeshRenderer() override { Release(); }

    void Init() override;
    void Load() override;
    void Release() override;
    void Draw(bool advance) override;
    void DrawIndexRanges(const IndexRange* pRanges, uint32_t count) override;
    void MapVertices(uint32_t begin, uint32_t end) override;
    void UnmapVertices(uint32_t begin, uint32_t end) override;
    void MapIndices(uint32_t begin, uint32_t end) override;
    void UnmapIndices(uint32_t begin, uint32_t end) override;
    uint8_t* VertexAt(uint32_t index) override;
    uint8_t* IndexAt(uint32_t index) override;
    uint8_t* InstanceAt(uint32_t index) override;
    uint8_t* AddInstance() override;

    // What the last Draw bound and drew, for inspection.
    struct DrawRecord {
        uint32_t vertexBuffers = 0;
        uint32_t instances = 0;
        uint32_t firstInstance = 0;
        bool indexed = false;
        uint32_t draws = 0;  // index ranges drawn; 1 for a whole mesh
        VkIndexType indexType = VK_INDEX_TYPE_UINT16;
    };
    const DrawRecord& LastDraw() const { return m_lastDraw; }
    bool InstancesMapped(uint32_t buffer) const { return buffer < 2 && m_mappedInstances[buffer] != nullptr; }

private:
    VkCommandBuffer UploadList() const;
    // Applies the material and binds the buffers; answers the instance count to draw (0: nothing to draw).
    uint32_t Bind(VkCommandBuffer list);
    void Advance(bool advance);

    VkGpuBuffer m_vertexBuffer;
    VkGpuBuffer m_vertexUpload;
    void* m_mappedVertices = nullptr;
    VkGpuBuffer m_instanceBuffers[2];
    VkGpuBuffer m_instanceUpload;
    void* m_mappedInstances[2] = {};
    VkGpuBuffer m_indexBuffer;
    VkGpuBuffer m_indexUpload;
    void* m_mappedIndices = nullptr;
    VkIndexType m_indexType = VK_INDEX_TYPE_UINT16;
    DrawRecord m_lastDraw;
    CVkGraphics* m_backend = nullptr;
};

}  // namespace Graphics
