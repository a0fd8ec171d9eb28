#pragma once
// The name floating above another player's avatar: 3-D text that turns to face the camera, keeps an almost constant
// size on screen (it shrinks no further once the camera is nearer than 2.5 units) and fades out with distance as the
// fog does. Built inside the avatar's build job; drawn in the overlay pass, after post-processing.
//
// Threads: Build runs on the avatar's job thread; everything else on the main thread once the job has ended.

#include <cstdint>
#include <string>

#include "core/game_object.h"
#include "core/math_types.h"
#include "ui/text_3d.h"

class CCameraData;

namespace Graphics {
class CGraphicsBuilder;
}

namespace Multiverse {
class CEnvFog;
}

namespace Actors {

// Where and how a tag faces a camera in one frame.
struct NameTagPose {
    Math::Vector4 position;  // the text's world position
    float pitch = 0.0f;
    float yaw = 0.0f;
    bool fades = false;  // the alpha below applies (the camera is not at the text itself)
    float alpha = 1.0f;
    float scale = 0.0f;  // world scale on each axis
};

// Fog as the lighting pass takes it: start and end distances and the switch.
struct FogDistances {
    float m_start = 0.0f;
    float m_end = 0.0f;
    bool m_on = false;
};

class CNameTag : public CGameObject {
public:
    static constexpr float kHeight = 2.15f;
    static constexpr float kMinDepth = 2.5f;
    static constexpr float kScalePerUnit = 0.1f;
    static constexpr float kTiny = 1e-10f;

    CNameTag();

    // The text of the name with the interface's first font and its 3-D text material, on the job's builder.
    void Build(Graphics::CGraphicsBuilder* pBuilder);
    // The text renderer's upload buffers go (once the build job has ended).
    void Load() override;
    // Faces the frame's camera, fades with the fog and draws.
    void Render() override;
    // A built text's renderer goes through the deferred-destruction queue; the mesh arrays are freed.
    void Release() override;

    static NameTagPose ComputePose(const Math::Vector4& tagPosition, const CCameraData& camera,
                                   const FogDistances& fog);

    std::u16string m_name = u"Untitled";
    UI::CUIText3D m_text;
    // The running world's fog; without it the tag never fades.
    const Multiverse::CEnvFog* m_fog = nullptr;
};

}  // namespace Actors
