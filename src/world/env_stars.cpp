/*
 * Builds a field of small star quads around the origin, turns it slowly and fades it by the time
 * of day. Init generates the mesh once, keeping each star's centre, angular radius and cutoff in
 * m_stars beside the vertices. Turn changes only the object's rotation, so the mesh is never
 * rebuilt. Render passes the night value to the material, and AddShowing applies the same value
 * range on the CPU to report which patches of sky hold stars.
 */
#include "world/env_stars.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/hash_name.h"
#include "core/math_rotation.h"
#include "core/random.h"
#include "physics/vector_ops.h"
#include "resources/resource_pack.h"
#include "world/environment.h"

namespace Multiverse {

namespace {

using Physics::operator+;
using Physics::operator-;
using Physics::operator*;

// The vector must not have zero length, as its length is divided by.
Math::Vector4 Normalised(const Math::Vector4& v)
{
    return v * (1.0f / Physics::Length(v));
}

}  // namespace

void CEnvStars::Init()
{
    BuildField(Math::RandomU64);
    m_material = Resources::CResourcePack::Get().FindMaterial(HashName("env_stars_default"));
    CreateRenderer(u"Stars");
}

void CEnvStars::BuildField(const std::function<uint64_t()>& draw)
{
    m_mesh.m_topology = Graphics::kTopologyTriangles;
    m_mesh.m_vertexCount = kStarCount * 4;
    m_mesh.m_vertexStride = sizeof(StarVertex);
    m_mesh.m_indexCount = kStarCount * 6;
    // Two-byte indices can address 65,536 vertices, which limits the field to 16,384 stars.
    m_mesh.m_indexSize = 2;
    m_mesh.Init();

    // Scales 64 random bits to the range 0 to 1. Rounding can make the largest draws exactly 1.
    const auto uniform = [&draw] { return static_cast<float>(static_cast<double>(draw()) * 0x1p-64); };
    m_stars.resize(kStarCount);
    auto* vertices = reinterpret_cast<StarVertex*>(m_mesh.m_vertices);
    auto* indices = reinterpret_cast<uint16_t*>(m_mesh.m_indices);
    for (uint32_t i = 0; i < kStarCount; ++i) {
        // Each star uses five draws, taken in separate statements because the evaluation order of
        // function arguments is not fixed. The same sequence of draws therefore gives the same
        // sky.
        const float u1 = uniform();
        const float u2 = uniform();
        const float u3 = uniform();
        const float u4 = uniform();
        const float u5 = uniform();
        const Math::Vector4 n = Normalised(Physics::Vec(u1 - 0.5f, u2 - 0.5f, u3 - 0.5f));
        const float j = (u4 - 0.5f) * 0.5f;
        const Math::Vector4 p = n * kRadius + Physics::Vec(j, j, j);
        // t1 and t2 are unit vectors square to p and to each other, so the quad faces the origin.
        const Math::Vector4 t1 = Normalised(Physics::Cross(p, Math::kVecUp));
        const Math::Vector4 t2 = Normalised(Physics::Cross(t1, p));
        // Maps the draw to between 0.01 and 0.99, so in AddShowing no star counts at night 0 and
        // all do at night 1. A draw of 0.25 gives 0.255.
        const float cutoff = u5 * 0.98f + 0.01f;
        const Math::Vector4 corners[4] = {
            p - (t1 + t2) * kHalfSize,
            p + (t1 - t2) * kHalfSize,
            p + (t1 + t2) * kHalfSize,
            p + (t2 - t1) * kHalfSize,
        };
        // The corners lie kHalfSize * sqrt 2 off the centre, square to it.
        const float radius = std::atan(kHalfSize * std::numbers::sqrt2_v<float> / Physics::Length(p));
        m_stars[i] = {{p.x, p.y, p.z}, radius, cutoff};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (uint32_t c = 0; c < 4; ++c) {
            vertices[i * 4 + c] = {corners[c].x, corners[c].y, corners[c].z, uv[c][0], uv[c][1], cutoff};
        }
        const auto base = static_cast<uint16_t>(i * 4);
        // Two triangles share the diagonal from corner 0 to corner 2; star 3 gets 12, 13, 14 and
        // 12, 14, 15.
        const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                  base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
        std::memcpy(indices + i * 6, quad, sizeof(quad));
    }
}

void CEnvStars::Turn(float delta)
{
    Math::Quaternion step;
    Math::EulerToQuaternion(step, {0.001f * delta, 0.002f * delta, 0.0f, 0.0f});
    // Each step is multiplied onto the current rotation, so the turn builds up from call to call
    // until Reset clears it.
    SetWorldRotationQuat(Math::QuaternionMultiply(m_transform.m_worldRotation, step));
    if (m_transform.m_parent == nullptr) {
        UpdateWorldMatrix();
    }
}

void CEnvStars::AddShowing(App::SkyPatches& sky, float night, float margin) const
{
    const Math::Matrix4& m = m_transform.m_worldMatrix;
    for (const Star& star : m_stars) {
        if (night < star.m_cutoff) {
            continue;
        }
        float direction[3];
        for (int row = 0; row < 3; ++row) {
            // Takes the stored centre through the world matrix, translation column included, so
            // the disc follows the turned field.
            direction[row] = m.m[row][0] * star.m_centre[0] + m.m[row][1] * star.m_centre[1] +
                             m.m[row][2] * star.m_centre[2] + m.m[row][3];
        }
        sky.AddDisc(direction, star.m_radius + margin);
    }
}

void CEnvStars::Reset()
{
    SetWorldRotation(Math::kVecZero);
    if (m_transform.m_parent == nullptr) {
        UpdateWorldMatrix();
    }
    m_params[0] = 0.0f;
    m_params[1] = 1.0f;
    SetSkyParameter(0, m_params[0]);
    SetSkyParameter(1, m_params[1]);
}

void CEnvStars::Render()
{
    // Without a day-night record this is full night. A day factor of 0.75 gives 0.25, and the
    // parameters must be written before Draw for this frame to use them.
    const float night = 1.0f - (m_dayNight != nullptr ? m_dayNight->m_dayFactor : 0.0f);
    m_params[1] = night;
    SetSkyParameter(0, m_params[0]);
    SetSkyParameter(1, m_params[1]);
    Draw();
}

}  // namespace Multiverse
