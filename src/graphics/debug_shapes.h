#pragma once
// Wire shapes for debugging: a box, a circle, a sphere, a capsule and a ray, each a game object owning line-list
// meshes drawn instanced. A caller queues one instance per shape to draw (its world matrix and colour); the debug
// overlay draws every queued instance into the G-buffer during the 3-D pass and empties the queues. Main thread.

#include <cstdint>
#include <vector>

#include "core/game_object.h"
#include "core/hash_name.h"
#include "graphics/mesh_data.h"

namespace Graphics {

class CVkMeshRenderer;

// One line-list mesh with its renderer and its instance queue.
class CDebugLines {
public:
    void Init(IObject* pOwner, const struct DebugShapeSettings& settings, const std::vector<float>& positions);
    void Load();
    // Draws the queued instances; the count returns to 0.
    void Render();
    void Release();
    // The next record := (the matrix's columns, the colour); false without per-instance colour or at capacity.
    bool AddInstance(const Math::Matrix4& world, const Math::Vector4& colour);
    uint32_t Queued() const { return m_mesh.m_instanceCount; }

    CMeshData m_mesh;
    CVkMeshRenderer* m_renderer = nullptr;
    uint8_t m_perInstanceColour = 0;
    uint32_t m_capacity = 0;
};

struct DebugShapeSettings {
    uint8_t perInstanceColour = 0;  // instance record 80 bytes instead of 64
    uint8_t dynamicInstances = 1;   // the instance buffer is rewritten every frame
    uint8_t thirdFlag = 0;          // handed to the renderer unchanged (one instance buffer)
    uint32_t instanceCapacity = 1;
    uint64_t materialKey = HashName("debug_instanced");
};

class CDebugShape : public CGameObject {
public:
    void Load() override;
    void Render() override;
    void Release() override;
    // Queues one instance of the shape (of its first part).
    bool AddInstance(const Math::Matrix4& world, const Math::Vector4& colour);

    DebugShapeSettings m_settings;

protected:
    // The shape's parts in drawing order.
    virtual std::vector<CDebugLines*> Parts() = 0;
};

class CDebugCube : public CDebugShape {
public:
    void Init() override;
    CDebugLines m_lines;

protected:
    std::vector<CDebugLines*> Parts() override { return {&m_lines}; }
};

class CDebugCircle : public CDebugShape {
public:
    void Init() override;
    CDebugLines m_lines;

protected:
    std::vector<CDebugLines*> Parts() override { return {&m_lines}; }
};

// Three circles in the XY, XZ and YZ planes; its embedded circle takes the sphere's settings and draws first.
class CDebugSphere : public CDebugShape {
public:
    void Init() override;
    void Load() override;
    void Render() override;
    void Release() override;
    CDebugCircle m_circle;
    CDebugLines m_lines;

protected:
    std::vector<CDebugLines*> Parts() override { return {&m_lines}; }
};

// Three parts placed by their own matrices: the lower cap, the sides, the upper cap.
class CDebugCapsule : public CDebugShape {
public:
    enum Part : uint32_t { kLowerCap, kSides, kUpperCap };

    void Init() override;
    bool AddPartInstance(Part part, const Math::Matrix4& world, const Math::Vector4& colour);
    CDebugLines m_lowerCap;
    CDebugLines m_sides;
    CDebugLines m_upperCap;

protected:
    std::vector<CDebugLines*> Parts() override { return {&m_lowerCap, &m_sides, &m_upperCap}; }
};

// From (0, 0, 0) to (1, 1, 1): the instance matrix maps (1, 1, 1) to the ray's end.
class CDebugRay : public CDebugShape {
public:
    void Init() override;
    CDebugLines m_lines;

protected:
    std::vector<CDebugLines*> Parts() override { return {&m_lines}; }
};

// The shapes' line lists, unit size, centred on the origin (exposed for the tests).
std::vector<float> CubeLines();
std::vector<float> CircleLines(int plane);  // 0 XY, 1 XZ, 2 YZ
std::vector<float> CapsuleCapLines(bool upper);
std::vector<float> CapsuleSideLines();

}  // namespace Graphics
