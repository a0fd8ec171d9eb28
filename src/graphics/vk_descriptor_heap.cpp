#include "graphics/vk_descriptor_heap.h"

namespace Graphics {

void CVkDescriptorHeap::Reserve()
{
    ++m_reservedCount;
    if (m_created) {
        // Made after the heap: a slot of its own at the end. Counting the reservation among the earlier ones would
        // hand out a slot another object already holds.
        m_slots.emplace_back();
        ++m_descriptorCount;
        return;
    }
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
    m_createdCount = count;
    m_lateTaken = 0;
    m_created = true;
    return true;
}

uint32_t CVkDescriptorHeap::Take()
{
    if (m_nextIndex > 0) {
        --m_nextIndex;
        return m_nextIndex;
    }
    // Then the slots added after the heap was made, in order; more takes than reservations get none, as wrapping
    // the counter would alias another object's slot.
    if (m_lateTaken < m_slots.size() - m_createdCount) {
        return m_createdCount + m_lateTaken++;
    }
    return kUnassigned;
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
    m_createdCount = 0;
    m_lateTaken = 0;
    m_created = false;
    m_descriptorCount = 0;
}

}  // namespace Graphics
