#pragma once
// An unordered-access buffer of structured elements (particle emitters' state). Made on the main list with a
// descriptor slot, or on a job thread's builder without one (then bound by its address). Owned by one thread.

#include <cstdint>

#include "graphics/graphics_obj.h"

namespace Graphics {

class CGraphicsBuilder;

class CUAVBuffer : public CGraphicsObj {
public:
    // Binds at the running root-parameter index and raises it by one.
    virtual void Bind(uint32_t* pRootIndex) = 0;

    uint32_t m_elementCount = 0;
    uint32_t m_elementSize = 0;
    const void* m_initialData = nullptr;
    CGraphicsBuilder* m_builder = nullptr;
};

}  // namespace Graphics
