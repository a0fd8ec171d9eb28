#pragma once
// The GPU side of a drawn mesh: its vertex, instance and index buffers, the material applied before the draw, and
// the draw itself, recorded on the main list. Made on the main thread or on a job thread's builder; drawn on the
// main thread.

#include <cstdint>

#include "core/object.h"

namespace Graphics {

class CMeshData;
class CMaterial;
class CGraphicsBuilder;

// A part of an index list: the first index and how many follow.
struct IndexRange {
    uint32_t m_first = 0;
    uint32_t m_count = 0;
};

class CMeshRenderer : public CComponent {
public:
    using CComponent::CComponent;

    // A renderer of the running backend for an owner: in the linear arena (it lives as long as the program) or on
    // the aligned heap (it goes back through the deferred-destruction queue). Code above the backend makes its
    // renderers here.
    static CMeshRenderer* Allocate(IObject* pOwner, bool inArena);

    // Applies the material and draws; advancing moves dynamic instances to the other buffer.
    virtual void Draw(bool advance) = 0;
    // As Draw(true), but of an indexed mesh only the given parts of its index list, one draw each; a mesh without
    // indices is drawn whole.
    virtual void DrawIndexRanges(const IndexRange* pRanges, uint32_t count) = 0;
    virtual void MapVertices(uint32_t begin, uint32_t end) = 0;
    virtual void UnmapVertices(uint32_t begin, uint32_t end) = 0;
    virtual void MapIndices(uint32_t begin, uint32_t end) = 0;
    virtual void UnmapIndices(uint32_t begin, uint32_t end) = 0;
    virtual uint8_t* VertexAt(uint32_t index) = 0;
    virtual uint8_t* IndexAt(uint32_t index) = 0;
    virtual uint8_t* InstanceAt(uint32_t index) = 0;
    // The next instance record (in the mapped buffer, or the mesh's own array); the count rises by one. Callers
    // stop at the capacity they made.
    virtual uint8_t* AddInstance() = 0;

    uint8_t m_dynamicVertices = 0;
    uint8_t m_dynamicIndices = 0;
    uint8_t m_dynamicInstances = 0;
    uint8_t m_singleInstanceBuffer = 0;
    const char16_t* m_debugName = nullptr;
    uint32_t m_firstInstance = 0;
    CMeshData* m_meshData = nullptr;
    CMaterial* m_material = nullptr;
    CGraphicsBuilder* m_builder = nullptr;
    uint8_t m_instanceBufferCount = 1;
    uint8_t m_currentInstanceBuffer = 0;
};

}  // namespace Graphics
