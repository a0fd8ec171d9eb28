/*
 * Draws the sun and the moon as two textured quads and swings them across the sky with the hour.
 * BuildQuad fills a quad's mesh at a fixed distance along +z; after that the world matrix moves
 * it, so TurnTo sets angles and AddTo reads the resulting direction back from the matrix.
 * CEnvSunMoon passes each phase on to both, and its day-night pointer must be set before Load,
 * which copies it to them.
 */
#include "world/env_sun_moon.h"

#include <cmath>
#include <cstring>

#include "core/hash_name.h"
#include "resources/resource_pack.h"
#include "world/environment.h"

namespace Multiverse {

namespace {

struct BillboardVertex {
    float x, y, z, u, v;
};
static_assert(sizeof(BillboardVertex) == 20);

constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

}  // namespace

void CEnvBillboard::BuildQuad(float halfSize, const char* materialName, const char16_t* debugName)
{
    m_halfSize = halfSize;
    const float h = halfSize;
    const BillboardVertex vertices[4] = {
        {-h, -h, kDistance, 0.0f, 0.0f},
        {h, -h, kDistance, 1.0f, 0.0f},
        {h, h, kDistance, 1.0f, 1.0f},
        {-h, h, kDistance, 0.0f, 1.0f},
    };
    // The counts and strides go in before Init, and the vertex and index buffers are written after
    // it.
    m_mesh.m_topology = Graphics::kTopologyTriangles;
    m_mesh.m_vertexCount = 4;
    m_mesh.m_vertexStride = sizeof(BillboardVertex);
    m_mesh.m_indexCount = 6;
    m_mesh.m_indexSize = 2;
    m_mesh.Init();
    std::memcpy(m_mesh.m_vertices, vertices, sizeof(vertices));
    std::memcpy(m_mesh.m_indices, kQuadIndices, sizeof(kQuadIndices));
    m_material = Resources::CResourcePack::Get().FindMaterial(HashName(materialName));
    CreateRenderer(debugName);
}

void CEnvBillboard::TurnTo(float timeAngle, float offset)
{
    PlaceAtOrigin({timeAngle + offset, 0.0f, kTilt, 0.0f});
}

void CEnvBillboard::AddTo(App::SkyPatches& sky, float margin) const
{
    // The quad's centre lies kDistance out along its own +z; its corners within atan(h * sqrt 2 / kDistance) of it.
    const Math::Matrix4& m = m_transform.m_worldMatrix;
    // The matrix applied to the point (0, 0, kDistance, 1): its third column scaled, plus the
    // translation.
    float centre[3];
    for (int row = 0; row < 3; ++row) {
        centre[row] = m.m[row][2] * kDistance + m.m[row][3];
    }
    // For the sun, atan(0.25 * 1.414 / 2.5) is about 0.14 radians before the margin.
    sky.AddDisc(centre, std::atan(m_halfSize * std::numbers::sqrt2_v<float> / kDistance) + margin);
}

void CEnvSun::Load()
{
    CDrawnObject::Load();
    m_transform.m_eulerOrder[0] = 0;
    m_transform.m_eulerOrder[1] = 1;
    m_transform.m_eulerOrder[2] = 2;
}

void CEnvSun::Reset()
{
    PlaceAtOrigin(Math::kVecZero);
    m_brightness = 0.0f;
    SetSkyParameter(3, m_brightness);
}

void CEnvSun::Turn(float timeAngle, float dayFactor)
{
    TurnTo(timeAngle, -std::numbers::pi_v<float> / 2.0f);
    m_brightness = dayFactor;
    SetSkyParameter(3, m_brightness);
}

void CEnvMoon::Render()
{
    // Without a day-night source the day factor counts as 0 and the moon is fully bright.
    m_brightness = 1.0f - (m_dayNight != nullptr ? m_dayNight->m_dayFactor : 0.0f);
    SetSkyParameter(3, m_brightness);
    Draw();
}

void CEnvSunMoon::Init()
{
    m_sun.Init();
    m_moon.Init();
}

void CEnvSunMoon::Load()
{
    m_sun.Load();
    m_moon.Load();
    m_sun.m_dayNight = m_dayNight;
    m_moon.m_dayNight = m_dayNight;
}

void CEnvSunMoon::Reset()
{
    m_sun.Reset();
    m_moon.Reset();
}

void CEnvSunMoon::Render()
{
    m_sun.Render();
    m_moon.Render();
}

void CEnvSunMoon::Release()
{
    m_moon.Release();
    m_sun.Release();
}

void CEnvSunMoon::Turn(float hours, float dayFactor)
{
    // At 12 hours the angle is pi, which puts the sun at pi / 2 and the moon at 3 pi / 2.
    const float angle = hours / 24.0f * 2.0f * std::numbers::pi_v<float>;
    m_sun.Turn(angle, dayFactor);
    m_moon.Turn(angle);
}

}  // namespace Multiverse
