/*
 * Builds the selector's fixed line mesh once, in Init, as four separate segments, so each corner
 * of the square is stored twice.
 */
#include "world/world_block_selector.h"

#include <cstring>

#include "core/hash_name.h"
#include "resources/resource_pack.h"

namespace Multiverse {

namespace {

// Two vertices per edge, around the square.
constexpr CWorldBlockSelector::LineVertex kOutline[CWorldBlockSelector::kVertexCount] = {
    {0.5f, -0.5f, 0.0f},  {0.5f, 0.5f, 0.0f},   {0.5f, 0.5f, 0.0f},   {-0.5f, 0.5f, 0.0f},
    {-0.5f, 0.5f, 0.0f},  {-0.5f, -0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f},
};

}  // namespace

void CWorldBlockSelector::Init()
{
    m_material = Resources::CResourcePack::Get().FindMaterial(HashName("world_block_selector"));
    m_mesh.m_topology = Graphics::kTopologyLines;
    m_mesh.m_vertexCount = kVertexCount;
    m_mesh.m_vertexStride = sizeof(LineVertex);
    // No indices: the vertices are taken in order, two to a line.
    m_mesh.m_indexCount = 0;
    m_mesh.Init();
    // Eight vertices of 12 bytes make 96, the count times the stride set above.
    std::memcpy(m_mesh.m_vertices, kOutline, sizeof(kOutline));
    CreateRenderer(u"Block Selector");
}

}  // namespace Multiverse
