/*
 * Builds wire geometry on the CPU as flat float lists, three floats to a vertex and two vertices
 * to a segment, and draws it instanced. CDebugLines::Init copies such a list into its mesh; during
 * the frame AddInstance fills records handed out by the renderer, and Render draws what is queued
 * and empties the queue. The shapes forward Load, Render and Release to the parts they list, while
 * the sphere also drives an embedded circle that is not among its parts.
 */
#include "graphics/debug_shapes.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/linear_arena.h"
#include "graphics/material.h"
#include "graphics/vk_mesh_renderer.h"

namespace Graphics {

namespace {

constexpr uint32_t kMatrixBytes = 64;
// Sixteen matrix floats and four colour floats, 20 * 4 = 80 bytes; AddInstance writes exactly this
// much, so the two must change together.
constexpr uint32_t kColouredBytes = 80;
constexpr int kCircleSegments = 32;
constexpr int kArcSegments = 16;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

void Push(std::vector<float>& out, float x, float y, float z)
{
    out.insert(out.end(), {x, y, z});
}

// A point of the unit circle at the angle, in the plane: 0 XY, 1 XZ, 2 YZ.
void CirclePoint(std::vector<float>& out, int plane, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    switch (plane) {
    case 0: Push(out, c, s, 0.0f); break;
    case 1: Push(out, c, 0.0f, s); break;
    default: Push(out, 0.0f, c, s); break;
    }
}

}  // namespace

std::vector<float> CubeLines()
{
    std::vector<float> out;
    // Four edges along each axis, at the four corners of the other two.
    for (int axis = 0; axis < 3; ++axis) {
        for (int corner = 0; corner < 4; ++corner) {
            const float a = (corner & 1) != 0 ? 0.5f : -0.5f;
            const float b = (corner & 2) != 0 ? 0.5f : -0.5f;
            for (float t : {-0.5f, 0.5f}) {
                // The running axis takes t and the other two take a and b in order: axis 1 with
                // corner 1 gives the edge from (0.5, -0.5, -0.5) to (0.5, 0.5, -0.5).
                const float point[3] = {axis == 0 ? t : a, axis == 1 ? t : (axis == 0 ? a : b), axis == 2 ? t : b};
                Push(out, point[0], point[1], point[2]);
            }
        }
    }
    return out;
}

std::vector<float> CircleLines(int plane)
{
    std::vector<float> out;
    for (int i = 0; i < kCircleSegments; ++i) {
        CirclePoint(out, plane, static_cast<float>(i) * kTwoPi / kCircleSegments);
        // A line list shares no vertices, so each segment repeats the end of the one before: 32
        // segments make 64 vertices.
        CirclePoint(out, plane, static_cast<float>(i + 1) * kTwoPi / kCircleSegments);
    }
    return out;
}

std::vector<float> CapsuleCapLines(bool upper)
{
    // The rim is a full circle at height 0, 64 vertices; the arcs below add 16 * 4 more, 128 in
    // all.
    std::vector<float> out = CircleLines(1);
    // The half arcs of the XY and YZ circles, segment by segment, interleaved.
    const float sign = upper ? 1.0f : -1.0f;
    for (int i = 0; i < kArcSegments; ++i) {
        const float a0 = static_cast<float>(i) * std::numbers::pi_v<float> / kArcSegments;
        const float a1 = static_cast<float>(i + 1) * std::numbers::pi_v<float> / kArcSegments;
        Push(out, std::cos(a0), sign * std::sin(a0), 0.0f);
        Push(out, std::cos(a1), sign * std::sin(a1), 0.0f);
        Push(out, 0.0f, sign * std::sin(a0), std::cos(a0));
        Push(out, 0.0f, sign * std::sin(a1), std::cos(a1));
    }
    return out;
}

std::vector<float> CapsuleSideLines()
{
    std::vector<float> out;
    // The x and z of the four upright lines, the same points at which the caps' arcs meet their
    // rim.
    const float around[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const auto& point : around) {
        Push(out, point[0], -0.5f, point[1]);
        Push(out, point[0], 0.5f, point[1]);
    }
    return out;
}

void CDebugLines::Init(IObject* pOwner, const DebugShapeSettings& settings, const std::vector<float>& positions)
{
    m_perInstanceColour = settings.perInstanceColour;
    m_capacity = settings.instanceCapacity;
    m_renderer = CVkMeshRenderer::Allocate(pOwner, true);
    BindMaterialByKey(m_renderer, settings.materialKey);
    m_renderer->m_dynamicInstances = settings.dynamicInstances;
    m_renderer->m_singleInstanceBuffer = settings.thirdFlag;
    m_renderer->m_meshData = &m_mesh;
    m_mesh.m_topology = kTopologyLines;
    m_mesh.m_vertexCount = static_cast<uint32_t>(positions.size() / 3);
    m_mesh.m_vertexStride = 12;
    // Must agree with AddInstance, which writes 20 floats and therefore refuses a mesh with
    // 64-byte records.
    m_mesh.m_instanceStride = m_perInstanceColour != 0 ? kColouredBytes : kMatrixBytes;
    m_mesh.m_instanceCapacity = m_capacity;
    m_mesh.m_instanceCount = 0;
    m_mesh.m_indexCount = 0;
    m_mesh.Init();
    // The size copied equals m_vertexCount * 12 only while the list holds whole vertices: the
    // cube's 72 floats are 24 vertices and 288 bytes.
    std::memcpy(m_mesh.m_vertices, positions.data(), positions.size() * sizeof(float));
    m_renderer->Init();
}

void CDebugLines::Load()
{
    if (m_renderer != nullptr) {
        m_renderer->Load();
    }
}

void CDebugLines::Render()
{
    if (m_renderer != nullptr && m_mesh.m_instanceCount > 0) {
        m_renderer->Draw(true);
    }
    // Reset even when nothing was drawn; otherwise old records would be drawn again and the queue
    // would stay full once it reached m_capacity.
    m_mesh.m_instanceCount = 0;
}

void CDebugLines::Release()
{
    if (m_renderer != nullptr) {
        m_renderer->Release();
        m_renderer = nullptr;
    }
    m_mesh.Release();
}

bool CDebugLines::AddInstance(const Math::Matrix4& world, const Math::Vector4& colour)
{
    if (m_perInstanceColour == 0 || m_mesh.m_instanceCount >= m_capacity || m_renderer == nullptr) {
        return false;
    }
    auto* pRecord = reinterpret_cast<float*>(m_renderer->AddInstance());
    if (pRecord == nullptr) {
        return false;
    }
    // The matrix transposed: its columns one after another.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            // For example, m[3][0] lands in float 3 and m[0][3] in float 12; the colour follows
            // from float 16.
            pRecord[column * 4 + row] = world.m[row][column];
        }
    }
    const float values[4] = {colour.x, colour.y, colour.z, colour.w};
    std::memcpy(pRecord + 16, values, sizeof(values));
    return true;
}

void CDebugShape::Load()
{
    for (CDebugLines* pPart : Parts()) {
        pPart->Load();
    }
}

void CDebugShape::Render()
{
    for (CDebugLines* pPart : Parts()) {
        pPart->Render();
    }
}

void CDebugShape::Release()
{
    for (CDebugLines* pPart : Parts()) {
        pPart->Release();
    }
}

bool CDebugShape::AddInstance(const Math::Matrix4& world, const Math::Vector4& colour)
{
    // Only the first part is queued, so for a capsule this gives the lower cap alone; its sides
    // and upper cap need AddPartInstance.
    const std::vector<CDebugLines*> parts = Parts();
    return !parts.empty() && parts.front()->AddInstance(world, colour);
}

void CDebugCube::Init()
{
    m_lines.Init(this, m_settings, CubeLines());
}

void CDebugCircle::Init()
{
    m_lines.Init(this, m_settings, CircleLines(0));
}

void CDebugSphere::Init()
{
    // The circle reads its settings inside its own Init, so they have to be copied before that
    // call.
    m_circle.m_settings = m_settings;
    m_circle.Init();
    std::vector<float> lines;
    for (int plane = 0; plane < 3; ++plane) {
        // All three circles go into one mesh of 3 * 64 = 192 vertices, so a single instance draws
        // the whole sphere.
        const std::vector<float> circle = CircleLines(plane);
        lines.insert(lines.end(), circle.begin(), circle.end());
    }
    m_lines.Init(this, m_settings, lines);
}

void CDebugSphere::Load()
{
    // Parts() leaves the embedded circle out, so the base class would miss it; Render and Release
    // call it separately for the same reason.
    m_circle.Load();
    CDebugShape::Load();
}

void CDebugSphere::Render()
{
    m_circle.Render();
    CDebugShape::Render();
}

void CDebugSphere::Release()
{
    m_circle.Release();
    CDebugShape::Release();
}

void CDebugCapsule::Init()
{
    m_lowerCap.Init(this, m_settings, CapsuleCapLines(false));
    m_sides.Init(this, m_settings, CapsuleSideLines());
    m_upperCap.Init(this, m_settings, CapsuleCapLines(true));
}

bool CDebugCapsule::AddPartInstance(Part part, const Math::Matrix4& world, const Math::Vector4& colour)
{
    // The order must match the Part enum, whose value is the index; the range test comes first, so
    // a value above 2 returns false without reading the array.
    CDebugLines* const parts[3] = {&m_lowerCap, &m_sides, &m_upperCap};
    return part <= kUpperCap && parts[part]->AddInstance(world, colour);
}

void CDebugRay::Init()
{
    // A matrix that scales by (2, 0, 5) and then moves to a start point draws the line from that
    // start to the start plus (2, 0, 5).
    m_lines.Init(this, m_settings, {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f});
}

}  // namespace Graphics
