#pragma once
// Keeps a software rasteriser's threads busy through a long pass. A CPU device bins the whole of a pass on its
// queue thread before its rasteriser threads shade any of it, so a pass of many triangles is first binned with the
// shading threads idle, then shaded with the binning thread idle. Every so many triangles a timestamp is written
// here, only for what the device does on writing one: it hands what was binned so far to its shading threads and
// bins on while they shade. Later work still lands after earlier work, as the device keeps its batches in order;
// the stamps themselves are never read. A range of queries per frame in flight, reset as its slot's list begins.
// Hardware devices shade as they go, and get none. Main thread.

#include <vulkan/vulkan.h>

#include <cstdint>

namespace Graphics {

class CVkRasterHandOff {
public:
    static constexpr uint32_t kTrianglesPerHandOff = 10000;
    static constexpr uint32_t kMaxHandOffsPerList = 64;

    // Makes the query pool when the queue can stamp; its owner asks only for a software device.
    bool Create(VkPhysicalDevice physicalDevice, VkDevice device, uint32_t queueFamily, uint32_t slots);
    void Release();
    bool Enabled() const { return m_pool != VK_NULL_HANDLE; }

    // As the slot's list begins (outside any pass): makes the slot's queries ready to be written again.
    void BeginList(VkCommandBuffer list, uint32_t slot);
    // A draw of this many triangles was recorded into the list.
    void CountDraw(VkCommandBuffer list, uint32_t triangles)
    {
        m_triangles += triangles;
        if (m_triangles >= kTrianglesPerHandOff && m_pool != VK_NULL_HANDLE) {
            HandOff(list);
        }
    }
    // How often the list begun last handed its work on (a test aid).
    uint32_t HandOffs() const { return m_handOffs; }

private:
    void HandOff(VkCommandBuffer list);

    VkDevice m_device = VK_NULL_HANDLE;
    VkQueryPool m_pool = VK_NULL_HANDLE;
    uint32_t m_slots = 0;
    uint32_t m_slot = 0;
    uint32_t m_handOffs = 0;
    uint32_t m_triangles = 0;
};

}  // namespace Graphics
