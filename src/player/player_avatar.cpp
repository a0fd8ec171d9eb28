/*
 * Builds a voxel body and name tag on a job thread and hands them to the main thread once the job
 * has ended. Init submits Build, Update polls it and attaches the results exactly once, and
 * m_built then opens the two render paths. Release waits for the job before it frees anything,
 * because the job writes straight into this object's members.
 */
#include "player/player_avatar.h"

#include <chrono>
#include <span>

#include "core/fatal_exit.h"
#include "game/game_info.h"
#include "graphics/graphics_builder.h"
#include "world/game_loader.h"

namespace Actors {

// CAvatarBuilder

CAvatarBuilder::CAvatarBuilder()
{
    m_transform.m_localScale = Math::Vector4{kVoxelScale, kVoxelScale, kVoxelScale, 1.0f};
}

void CAvatarBuilder::Load()
{
    if (m_root != nullptr) {
        m_root->Load();
    }
}

void CAvatarBuilder::Update()
{
    // There is no root before the build has made one or after Release has dropped it.
    if (m_root == nullptr) {
        return;
    }
    m_root->Update();
    if (m_root->m_transform.m_parent == nullptr) {
        m_root->UpdateWorldMatrix();
    }
    if (m_transform.m_parent == nullptr) {
        UpdateWorldMatrix();
    }
}

void CAvatarBuilder::Render()
{
    if (m_root != nullptr) {
        m_root->Render();
    }
}

void CAvatarBuilder::Release()
{
    if (m_root != nullptr) {
        m_root->Release();
        m_root.reset();
    }
}

// CDummy

CDummy::CDummy() { m_transform.AddChild(&m_builder.m_transform); }

// CPlayerAvatar

CPlayerAvatar::~CPlayerAvatar() { Release(); }

void CPlayerAvatar::Init()
{
    // The job captures this, so the avatar must neither move nor be destroyed while it runs; the
    // destructor's call to Release sees to that.
    m_buildJob.Assign(App::CGameLoader::Get().SubmitGraphicsJob(
        [this](Graphics::CGraphicsBuilder* pBuilder) { return Build(pBuilder); }));
}

uint64_t CPlayerAvatar::Build(Graphics::CGraphicsBuilder* pBuilder)
{
    // Without a builder the meshes are still made, but nothing is recorded or submitted and the
    // result is 0.
    if (pBuilder != nullptr) {
        pBuilder->Begin();
    }
    CAvatarBuilder& builder = m_body.m_builder;
    builder.m_loader.Load(m_modelPath.c_str());
    // Release resets the root, so an avatar may be built again after it, but not before.
    if (builder.m_root != nullptr) {
        App::FatalExit(App::kFatalInternal, "an avatar was built twice");
    }
    builder.m_root = std::make_unique<CAvatarPart>(CAvatarPart::kRootKey);
    const std::span<const CloudPoint> points(builder.m_loader.m_points.get(), builder.m_loader.m_count);
    if (!builder.m_root->BuildMesh(points, builder.m_loader.m_minimum, builder.m_loader.m_maximum)) {
        App::FatalExit(App::kFatalInternal, "the player model is too large");
    }
    // The points span refers to this array and must not be used from here on; the mesh has already
    // been made from it.
    builder.m_loader.m_points.reset();
    builder.m_transform.AddChild(&builder.m_root->m_transform);
    builder.m_root->CreateRenderer(pBuilder);
    // The body joins the avatar only later, in Update, so until then it is the top of its own tree
    // and its matrices are computed here.
    if (m_body.m_transform.m_parent == nullptr) {
        m_body.UpdateWorldMatrix();
    }
    m_nameTag.Build(pBuilder);
    return pBuilder != nullptr ? pBuilder->SubmitAndWait() : 0;
}

void CPlayerAvatar::Update()
{
    if (m_built == 0) {
        // Before Init, and again after Release, the task has neither a future nor a finished mark;
        // that counts as pending, so Poll is not called on an empty task.
        const int poll = m_buildJob.m_future.valid() || m_buildJob.m_done.load() != 0 ? m_buildJob.Poll()
                                                                                        : CAsyncTask<uint64_t>::kPending;
        if (poll == CAsyncTask<uint64_t>::kPending) {
            return;
        }
        m_body.Load();
        m_nameTag.Load();
        m_transform.AddChild(&m_body.m_transform);
        m_body.m_transform.m_localPosition = Math::Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        m_body.m_transform.m_localRotation = Math::kQuatIdentity;
        m_body.m_transform.m_localEuler = Math::kVecZero;
        m_transform.AddChild(&m_nameTag.m_transform);
        m_nameTag.m_transform.m_localPosition = Math::Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        // Set last, after loading and attaching, since both render methods go by this flag alone.
        m_built = 1;
    }
    if (m_transform.m_parent == nullptr) {
        UpdateWorldMatrix();
    }
}

void CPlayerAvatar::Render()
{
    if (m_built != 0) {
        m_body.Render();
    }
}

void CPlayerAvatar::RenderOverlay()
{
    if (m_built != 0 && App::CGameInfo::Get().m_settings.m_gameplay.m_committed.m_nameTags != 0) {
        m_nameTag.Render();
    }
}

void CPlayerAvatar::Release()
{
    // A job that the stopped pool dropped never ends: there is nothing of it to wait for.
    const App::CGameLoader& loader = App::CGameLoader::Get();
    // Waiting in 10 ms slices lets the loop look at m_running again, so a loader that stops during
    // the wait also ends it.
    while (m_buildJob.m_future.valid() &&
           m_buildJob.m_future.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
           loader.m_running.load() != 0) {
    }
    m_buildJob.Reset();
    m_nameTag.Release();
    m_body.Release();
    m_transform.RemoveChild(&m_body.m_transform);
    m_transform.RemoveChild(&m_nameTag.m_transform);
    m_built = 0;
}

}  // namespace Actors
