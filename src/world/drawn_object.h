#pragma once
// A world object drawn as one mesh: the mesh, the renderer that uploads and draws it, the material it is drawn
// with and the camera of the frame it is drawn for; the sky objects also read the day-night record. The sky objects
// stay at the world origin (their materials draw them around the camera); the block selector is moved onto the
// aimed face. Main thread only.

#include <cstdint>

#include "core/game_object.h"
#include "graphics/mesh_data.h"

class CCameraData;

namespace Graphics {
class CMaterial;
class CMeshRenderer;
}  // namespace Graphics

namespace Multiverse {

class CEnvDayNight;

class CDrawnObject : public CGameObject {
public:
    CDrawnObject() : m_mesh(this) {}
    ~CDrawnObject() override = default;
    CDrawnObject(const CDrawnObject&) = delete;
    CDrawnObject& operator=(const CDrawnObject&) = delete;

    // The renderer frees its upload copies.
    void Load() override;
    // The renderer is released and forgotten and the mesh storage freed; a second call does nothing more.
    void Release() override;

    // At the world origin with no rotation (a parent's position cancelled), matrices refreshed.
    void PlaceAtOrigin(const Math::Vector4& euler);

    Graphics::CMeshData m_mesh;
    Graphics::CMeshRenderer* m_renderer = nullptr;
    Graphics::CMaterial* m_material = nullptr;
    CCameraData* m_camera = nullptr;
    CEnvDayNight* m_dayNight = nullptr;

protected:
    // Takes the frame's camera and draws one instance, when there is a renderer.
    void Draw();
    // A value of the sky material's parameter block (none without the material).
    void SetSkyParameter(uint32_t index, float value);
    // A renderer for the mesh with the material and the debug name, created at once; none without a graphics
    // backend (the mesh is still built).
    void CreateRenderer(const char16_t* debugName);
};

}  // namespace Multiverse
