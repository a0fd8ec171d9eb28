#include "graphics/vk_descriptor_heap.h"

namespace Graphics {

void CVkDescriptorHeap::Reserve()
{
    ++m_reservedCount;
    ++m_nextIndex;
}

bool CVkDescriptorHeap::Create(uint32_t count, bool shaderVisible)
{
    if (count == 0) {
        return false;
    }
    m_descriptorCount = count;
    m_shaderVisible = shaderVisible;
    m_slots.assign(count, DescriptorSlot{});
    m_created = true;
    return true;
}

uint32_t CVkDescriptorHeap::Take()
{
    // More takes than reservations would wrap the counter and alias another object's slot.
    if (m_nextIndex == 0) {
        return kUnassigned;
    }
    --m_nextIndex;
    return m_nextIndex;
}

DescriptorSlot* CVkDescriptorHeap::Slot(uint32_t index)
{
    if (!m_created || index >= m_slots.size()) {
        return nullptr;
    }
    return &m_slots[index];
}

void CVkDescriptorHeap::Release()
{
    m_slots.clear();
    m_created = false;
    m_descriptorCount = 0;
}

}  // namespace Graphics
