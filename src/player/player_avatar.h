#pragma once
// Another player's visible body: a robot of voxels built from the point cloud "robot.ply" on a job thread, drawn
// for every pawn that is not this machine's own, with the player's name tag above it. The avatar owns a body node,
// which holds the builder (the cloud's loader and the root voxel part, at a sixth of a world unit per voxel), and
// the name tag. The pawn places the avatar every frame, draws it in the 3-D pass and its tag in the overlay pass.
//
// Threads: the build runs on a job thread; the main thread only polls its task in Update and waits for it in
// Release, and touches neither the loader, the parts nor the tag's text before the job has ended.

#include <cstdint>
#include <memory>
#include <string>

#include "core/async_task.h"
#include "core/game_object.h"
#include "player/avatar_part.h"
#include "player/name_tag.h"
#include "resources/point_cloud_loader.h"

namespace Graphics {
class CGraphicsBuilder;
}

namespace Actors {

class CAvatarBuilder : public CGameObject {
public:
    static constexpr float kVoxelScale = 1.0f / 6.0f;

    CAvatarBuilder();

    void Load() override;
    void Update() override;
    void Render() override;
    void Release() override;

    CPointCloudLoader m_loader;
    std::unique_ptr<CAvatarPart> m_root;
};

class CDummy : public CGameObject {
public:
    CDummy();

    void Load() override { m_builder.Load(); }
    void Render() override { m_builder.Render(); }
    void Release() override { m_builder.Release(); }

    CAvatarBuilder m_builder;
};

class CPlayerAvatar : public CGameObject {
public:
    static constexpr const char* kModelPath = "../Resources/Models/Player/robot.ply";

    CPlayerAvatar() = default;
    ~CPlayerAvatar() override;
    CPlayerAvatar(const CPlayerAvatar&) = delete;
    CPlayerAvatar& operator=(const CPlayerAvatar&) = delete;

    // Submits the build to the loader's graphics jobs.
    void Init() override;
    // Attaches what the job built on the first update after it ended; then follows the avatar's transform.
    void Update() override;
    void Render() override;
    // The name tag, when the player shows name tags.
    void RenderOverlay() override;
    // Waits for the build job, then lets its meshes, renderers and text go.
    void Release() override;

    // On a job thread: the cloud, the root part with its renderer, the name tag's text.
    uint64_t Build(Graphics::CGraphicsBuilder* pBuilder);
    bool IsBuilt() const { return m_built != 0; }
    void SetName(const std::u16string& name) { m_nameTag.m_name = name; }

    uint8_t m_built = 0;
    CAsyncTask<uint64_t> m_buildJob;
    CDummy m_body;
    CNameTag m_nameTag;
    std::string m_modelPath = kModelPath;
};

}  // namespace Actors
