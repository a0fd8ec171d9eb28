/*
 * Turns the quads queued on an item into a render mesh, per-face vertex and corner lists and
 * collision lists, and serves those lists by face. Quads must be added before Init, which drains
 * the queues variant by variant and then creates the renderers. The per-face counts raised while
 * adding decide the size of every list and the place of each face in the mesh. Load and DrawPosed
 * skip variants without a renderer, and Release gives up the variants for good.
 */
#include "blocks/item.h"

#include <cstring>

#include "blocks/block_tables.h"
#include "blocks/item_receiver.h"
#include "graphics/material.h"
#include "graphics/mesh_renderer.h"
#include "platform/service_locator.h"

namespace Actors {

// Steps from the centre by half of each extent along the face's right and up vectors, then scales
// the result. With centre 0, extents of 1 and scale 1, corner 2 lies at half of R plus half of U.
void QuadCorner(const float centre[3], float firstExtent, float secondExtent, uint8_t face, int corner, float scale,
                float outPosition[3], CornerRecord& outCorner)
{
    // Corners 0-3 run (-R,-U), (+R,-U), (+R,+U), (-R,+U).
    const float signR = (corner == 1 || corner == 2) ? 1.0f : -1.0f;
    const float signU = (corner >= 2) ? 1.0f : -1.0f;
    const float* r = kFaceRightVectors[face];
    const float* u = kFaceUpVectors[face];
    for (int i = 0; i < 3; ++i) {
        outPosition[i] = scale * (centre[i] + signR * firstExtent * 0.5f * r[i] + signU * secondExtent * 0.5f * u[i]);
        // Both directions point from the quad's centre toward this corner, up part first; for
        // corner 0 they are -U and -R. The scale does not affect them.
        outCorner.m_first[i] = signU * u[i];
        outCorner.m_second[i] = signR * r[i];
    }
}

// Renderers later hold pointers to the meshes inside this array, so it must stay in place while
// they exist.
CItem::CItem(uint32_t variantCount)
    : m_variantCount(variantCount), m_variants(std::make_unique<ItemVariant[]>(variantCount))
{
    for (uint32_t v = 0; v < variantCount; ++v) {
        m_variants[v].m_mesh.m_owner = this;
    }
}

void CItem::AddModelQuad(uint32_t variant, const ModelQuad& quad)
{
    ItemVariant& target = m_variants[variant];
    // The count stops at 255, which is the most GetFaceQuadCount can return; further quads, and
    // those with an invalid face, are dropped silently. The variant is not checked and must be
    // below m_variantCount.
    if (quad.m_face >= kFaceCount || target.m_modelCounts[quad.m_face] == 255) {
        return;
    }
    // The count and the push belong together: BuildMesh sizes the buffers by the number of queued
    // quads but places the faces by these counts.
    ++target.m_modelCounts[quad.m_face];
    target.m_modelQuads.Push(quad);
}

// Collision quads have their own counts and queue, so the collision shape can differ from the
// drawn model.
void CItem::AddCollisionQuad(uint32_t variant, const CollisionQuad& quad)
{
    ItemVariant& target = m_variants[variant];
    if (quad.m_face >= kFaceCount || target.m_collisionCounts[quad.m_face] == 255) {
        return;
    }
    ++target.m_collisionCounts[quad.m_face];
    target.m_collisionQuads.Push(quad);
}

void CItem::Init()
{
    m_name.SetKey(m_nameKey);
    for (uint32_t v = 0; v < m_variantCount; ++v) {
        BuildMesh(m_variants[v]);
        BuildCollisionLists(m_variants[v]);
        CreateRenderer(m_variants[v]);
    }
}

void CItem::CreateRenderer(ItemVariant& variant)
{
    // Without a graphics backend (tools, tests of the world) an item keeps only its CPU mesh.
    if (App::CServiceLocator::Get().m_graphics == nullptr) {
        return;
    }
    variant.m_renderer = Graphics::CMeshRenderer::Allocate(this, true);
    Graphics::BindMaterialByKey(variant.m_renderer, m_materialKey);
    // The renderer borrows the variant's mesh, which is why BuildMesh runs before this and why
    // Release lets go of the renderer first.
    variant.m_renderer->m_meshData = &variant.m_mesh;
    variant.m_renderer->Init();
}

void CItem::Load()
{
    for (uint32_t v = 0; v < m_variantCount; ++v) {
        if (m_variants[v].m_renderer != nullptr) {
            m_variants[v].m_renderer->Load();
        }
    }
}

// The pose is written into the item's single transform, so each call overwrites the previous one
// and calls for the same item must not overlap.
void CItem::DrawPosed(const float position[3], float yaw, float scale)
{
    m_transform.m_worldPosition = {position[0], position[1], position[2], 1.0f};
    m_transform.m_localPosition = m_transform.m_worldPosition;
    m_transform.m_worldScale = {scale, scale, scale, 1.0f};
    m_transform.m_localScale = m_transform.m_worldScale;
    SetWorldRotation({0.0f, yaw, 0.0f, 0.0f});
    // Comes after position, scale and rotation are set, so that the draw below uses the new pose.
    UpdateWorldMatrix();
    if (m_displayVariant < m_variantCount && m_variants[m_displayVariant].m_renderer != nullptr) {
        m_variants[m_displayVariant].m_renderer->Draw(false);
    }
}

// Drains the queued model quads into one vertex and index buffer, grouped by face, so that each
// face's triangles form one unbroken index range. The same vertices also go into per-face lists,
// which the face getters read.
void CItem::BuildMesh(ItemVariant& variant)
{
    // Read before the loop below empties the queue.
    const auto quadCount = static_cast<uint32_t>(variant.m_modelQuads.Count());
    Graphics::CMeshData& mesh = variant.m_mesh;
    mesh.m_topology = Graphics::kTopologyTriangles;
    mesh.m_vertexCount = quadCount * 4;
    mesh.m_vertexStride = sizeof(ItemVertex);
    mesh.m_instanceCapacity = 0;
    mesh.m_instanceCount = 0;
    mesh.m_instanceStride = 1;
    // A quad has four corners and two triangles, so 10 quads take 40 vertices and 60 indices.
    mesh.m_indexCount = quadCount * 6;
    mesh.m_indexSize = sizeof(uint16_t);
    mesh.Init();

    uint32_t firstVertex[6] = {};
    uint32_t placed[6] = {};
    uint32_t start = 0;
    // Running totals give each face its place: if faces 0 and 1 hold 2 and 3 quads, face 2 starts
    // at vertex 20 and index 30. Quads can then arrive in any face order.
    for (int k = 0; k < kFaceCount; ++k) {
        variant.m_faceIndexStart[k] = start * 6;
        firstVertex[k] = start * 4;
        variant.m_vertexLists[k].assign(variant.m_modelCounts[k] * 4u, ItemVertex{});
        variant.m_cornerLists[k].assign(variant.m_modelCounts[k] * 4u, CornerRecord{});
        start += variant.m_modelCounts[k];
    }

    ModelQuad quad;
    while (variant.m_modelQuads.Pop(quad)) {
        const uint8_t t = quad.m_face;
        // The counts were raised with every push, so a quad never finds its face full; the check keeps the lists
        // inside their size even if a builder broke that rule.
        if (placed[t] >= variant.m_modelCounts[t]) {
            continue;
        }
        const float* r = kFaceRightVectors[t];
        const float* u = kFaceUpVectors[t];
        // Measures the centre from the cell's +R and +U edges, with the cell running from -0.5 to
        // 0.5. A centre 0.25 along R gives a = 0.25; with w = 0.5 and no flip, u goes from 0.5 at
        // the -R side to 0 at the +R side. A quad smaller than the cell thus shows only the
        // matching part of the tile.
        const float a = 0.5f - (quad.m_centre[0] * r[0] + quad.m_centre[1] * r[1] + quad.m_centre[2] * r[2]);
        const float b = 0.5f - (quad.m_centre[0] * u[0] + quad.m_centre[1] * u[1] + quad.m_centre[2] * u[2]);
        const float w = quad.m_firstExtent;
        const float h = quad.m_secondExtent;
        const float uA = kFaceUVFlip[t][0] ? (1.0f - a) - w / 2 : a + w / 2;
        const float uB = kFaceUVFlip[t][0] ? (1.0f - a) + w / 2 : a - w / 2;
        const float vA = kFaceUVFlip[t][1] ? (1.0f - b) - h / 2 : b + h / 2;
        const float vB = kFaceUVFlip[t][1] ? (1.0f - b) + h / 2 : b - h / 2;
        // Follows the corner order of QuadCorner: the A values belong to the -R and -U sides, the
        // B values to +R and +U.
        const float us[4] = {uA, uB, uB, uA};
        const float vs[4] = {vA, vA, vB, vB};

        const uint32_t local = placed[t] * 4;
        const uint32_t base = firstVertex[t] + local;
        for (int c = 0; c < 4; ++c) {
            ItemVertex vertex{};
            CornerRecord corner{};
            QuadCorner(quad.m_centre, w, h, t, c, m_modelScale, vertex.m_position, corner);
            for (int i = 0; i < 3; ++i) {
                vertex.m_normal[i] = kFaceNormals[t][i];
            }
            // The position within the tile is shrunk to the tile's size and moved to its origin.
            // m_modelScale plays no part, so a scaled model still shows the same piece of the
            // tile.
            vertex.m_uv[0] = quad.m_uvOffset[0] + us[c] * m_tileSize;
            vertex.m_uv[1] = quad.m_uvOffset[1] + vs[c] * m_tileSize;
            vertex.m_palette[0] = quad.m_palette[0];
            vertex.m_palette[1] = quad.m_palette[1];
            std::memcpy(mesh.m_vertices + size_t{base + c} * sizeof(ItemVertex), &vertex, sizeof(ItemVertex));
            variant.m_vertexLists[t][local + c] = vertex;
            variant.m_cornerLists[t][local + c] = corner;
        }
        const uint32_t at = variant.m_faceIndexStart[t] + placed[t] * 6;
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) {
            // The second quad of a face that starts at vertex 20 has base 24 and gets 24, 25, 26
            // and 24, 26, 27. With six faces of at most 255 quads the highest vertex number is
            // 6119, which fits 16 bits.
            const auto index = static_cast<uint16_t>(base + indices[i]);
            std::memcpy(mesh.m_indices + size_t{at + i} * sizeof(uint16_t), &index, sizeof(index));
        }
        ++placed[t];
    }
    variant.m_modelQuads.Free();
}

// Works like BuildMesh but fills only the per-face lists, without texture coordinates or a render
// buffer. It applies the same m_modelScale, so collision and drawn model keep the same
// proportions.
void CItem::BuildCollisionLists(ItemVariant& variant)
{
    uint32_t placed[6] = {};
    for (int k = 0; k < kFaceCount; ++k) {
        variant.m_collisionLists[k].assign(variant.m_collisionCounts[k] * 4u, CollisionVertex{});
        variant.m_collisionCornerLists[k].assign(variant.m_collisionCounts[k] * 4u, CornerRecord{});
    }
    CollisionQuad quad;
    while (variant.m_collisionQuads.Pop(quad)) {
        const uint8_t t = quad.m_face;
        if (placed[t] >= variant.m_collisionCounts[t]) {
            continue;
        }
        for (int c = 0; c < 4; ++c) {
            CollisionVertex vertex{};
            CornerRecord corner{};
            QuadCorner(quad.m_centre, quad.m_firstExtent, quad.m_secondExtent, t, c, m_modelScale, vertex.m_position,
                       corner);
            for (int i = 0; i < 3; ++i) {
                vertex.m_normal[i] = kFaceNormals[t][i];
            }
            // Vertex and corner go to the same position in both lists, so one index finds the
            // pair.
            variant.m_collisionLists[t][placed[t] * 4 + c] = vertex;
            variant.m_collisionCornerLists[t][placed[t] * 4 + c] = corner;
        }
        ++placed[t];
    }
    variant.m_collisionQuads.Free();
}

void CItem::Release()
{
    for (uint32_t v = 0; v < m_variantCount; ++v) {
        ItemVariant& variant = m_variants[v];
        if (variant.m_renderer != nullptr) {
            variant.m_renderer->Release();
            variant.m_renderer = nullptr;
        }
        variant.m_mesh.Release();
    }
    // The variants are created only in the constructor, so a released item cannot be set up again.
    // With the count at 0 the face getters return 0 or null before they reach the array.
    m_variants.reset();
    m_variantCount = 0;
}

uint8_t CItem::GiveTo(IItemReceiver& receiver, uint8_t count, uint8_t& firstBarSlot)
{
    return receiver.AddItems(m_id, count, firstBarSlot);
}

// Answers from the display variant alone; the unnamed parameters have no influence here. The
// result counts quads, while the index of the two getters below counts vertices, four to a quad.
uint8_t CItem::GetFaceQuadCount(uint8_t face, const uint8_t*, bool collision, bool, const NeighbourIds&) const
{
    if (face >= kFaceCount || m_displayVariant >= m_variantCount) {
        return 0;
    }
    const ItemVariant& variant = m_variants[m_displayVariant];
    return collision ? variant.m_collisionCounts[face] : variant.m_modelCounts[face];
}

// The record is a CollisionVertex when collision is set and an ItemVertex otherwise, so the caller
// must cast by the same flag. It points into the item's own list and is valid until Release.
const void* CItem::GetFaceQuads(uint8_t face, uint8_t index, const uint8_t*, bool collision, bool,
                                const NeighbourIds&) const
{
    if (face >= kFaceCount || m_displayVariant >= m_variantCount) {
        return nullptr;
    }
    return FaceRecord(m_variants[m_displayVariant], face, index, collision);
}

const CornerRecord* CItem::GetFaceData(uint8_t face, uint8_t index, const uint8_t*, bool collision, bool,
                                       const NeighbourIds&) const
{
    if (face >= kFaceCount || m_displayVariant >= m_variantCount) {
        return nullptr;
    }
    return CornerRecordAt(m_variants[m_displayVariant], face, index, collision);
}

const void* CItem::FaceRecord(const ItemVariant& variant, uint32_t entry, uint8_t index, bool collision) const
{
    if (entry >= static_cast<uint32_t>(kFaceTableEntries)) {
        return nullptr;
    }
    if (collision) {
        const auto& list = variant.m_collisionLists[entry];
        return index < list.size() ? &list[index] : nullptr;
    }
    const auto& list = variant.m_vertexLists[entry];
    // Quad 2 of a face starts at index 8. An index past the end gives null, which also covers a
    // face without quads.
    return index < list.size() ? &list[index] : nullptr;
}

// Takes the same entry and index as FaceRecord and returns the corner directions of that same
// vertex.
const CornerRecord* CItem::CornerRecordAt(const ItemVariant& variant, uint32_t entry, uint8_t index,
                                          bool collision) const
{
    if (entry >= static_cast<uint32_t>(kFaceTableEntries)) {
        return nullptr;
    }
    const auto& list = collision ? variant.m_collisionCornerLists[entry] : variant.m_cornerLists[entry];
    return index < list.size() ? &list[index] : nullptr;
}

}  // namespace Actors
