#pragma once
// A constant buffer of a material, in one of three modes: root constants (no GPU buffer; the data goes with each
// Bind), static (uploaded once) or dynamic (persistently mapped; writes reach the GPU directly). Main thread.

#include <cstdint>

#include "graphics/graphics_obj.h"
#include "graphics/shader_desc.h"

namespace Graphics {

class CConstantBuffer : public CGraphicsObj {
public:
    // Binds at the running root-parameter index and raises it by one.
    virtual void Bind(uint32_t* pRootIndex) = 0;
    // Where the material writes: its own data for root constants and static buffers, the mapping for dynamic ones.
    virtual void* GetData() = 0;

    uint8_t m_static = 0;
    uint8_t m_rootConstants = 0;
    uint64_t m_size = 0;  // bytes; after Create of root constants, the number of 32-bit values
    void* m_data = nullptr;
    uint32_t m_rangeOffset = 0;
    const ShaderConstantRange* m_rangeEntry = nullptr;
};

}  // namespace Graphics
