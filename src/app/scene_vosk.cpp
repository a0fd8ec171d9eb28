/*
 * Carries the game from loading to release and keeps one layer current at a time. The current
 * layer's Update writes the next code and returns an argument; any value but kStayInLayer marks a
 * switch, which BeginFrame carries out through SwitchLayer. LoadTexts, Load and PostLoad must run
 * in that order, because they create, initialise and load the layers in turn. The layers, camera
 * and listener all work from the one viewer.
 */
#include "app/scene_vosk.h"

#include "audio/audio_listener.h"
#include "audio/platform_factory.h"
#include "audio/vosk_audio.h"
#include "core/frame_context.h"
#include "game/game_info.h"
#include "graphics/debug_overlay.h"
#include "graphics/deferred_quad.h"
#include "graphics/graphics_api.h"
#include "graphics/particle_system.h"
#include "graphics/resource_manifest.h"
#include "menus/menu_notices.h"
#include "platform/input_controls.h"
#include "platform/service_locator.h"
#include "resources/resource_pack.h"
#include "ui/tooltip.h"
#include "ui/ui_resources.h"
#include "util/local_text.h"

namespace App {

namespace {

float BackBufferAspect()
{
    Graphics::CGraphicsAPI* pGraphics = CServiceLocator::Get().m_graphics;
    return pGraphics != nullptr ? pGraphics->GetAspectRatio() : 1.0f;
}

float FieldOfView()
{
    return CGameInfo::Get().m_settings.m_gameplay.m_pending.m_fieldOfView;
}

// The world of that name from the world list, made (folder and information file) when there is none.
WorldEntry* FindOrMakeWorld(const std::u16string& name, uint32_t playerLimit)
{
    WorldEntry entry;
    entry.m_name = name;
    // The name doubles as the seed text, so a world made again under the same name gets the same
    // seed text.
    entry.m_seedText = name;
    entry.m_hostUserName = u"Host";
    entry.m_port = 0;  // any free port: tests run side by side
    if (playerLimit != 0) {
        entry.m_maxPlayers = playerLimit;
    }
    return CGameInfo::Get().m_worldList.FindOrMake(entry);
}

}  // namespace

CSceneVosk::CSceneVosk()
    : m_menuLayer(&m_viewer.m_transform), m_gameLayer(&m_viewer.m_transform), m_menu(&m_menuLayer),
      m_game(&m_gameLayer)
{
}

// The scene's own two layers are still built, but the given ones are created, loaded, entered and
// released. The scene never deletes them, so the caller must keep them alive until after Shutdown.
CSceneVosk::CSceneVosk(CVoskSceneLayer* pMenuLayer, CGameSceneLayer* pGameLayer)
    : m_menuLayer(&m_viewer.m_transform), m_gameLayer(&m_viewer.m_transform), m_menu(pMenuLayer),
      m_game(pGameLayer)
{
}

void CSceneVosk::LoadTexts()
{
    UI::CUIResources::Get();
    Util::CLocalText::LoadFile(Util::GetTextTable(), Util::kLocalTextPath);
    m_menuLayer.m_platform = CServiceLocator::Get().m_platform;
    m_menu->Create();
    m_game->Create();
}

void CSceneVosk::Load()
{
    Resources::CResourcePack::Get().LoadIndex();
    LoadResourceManifest();
    UI::CUIResources::Get().Load();
    CInputControls::Get().BuildTable();
    CGameInfo::Get().Init();
    CPlatformFactory::Get().CreateAudioListener(&m_listener, &m_viewer);
    m_listener->Init();
    Audio::CVoskAudio::Get().m_listener = m_listener;

    m_viewer.m_data.m_type = CCameraData::kPerspective;
    m_viewer.UpdateProjection(FieldOfView(), BackBufferAspect());
    m_viewer.m_data.m_world = m_viewer.m_transform.m_worldMatrix;
    m_viewer.m_data.UpdateView();
    m_context->m_camera = &m_viewer.m_data;

    m_menu->Init();
    m_game->Init();
    // CVosk fills m_failure in place before StartHost or StartClient returns false, so the menu
    // layer, entered next, can find the reason here.
    m_menuLayer.m_gameFailure = &m_game->m_failure;
    Graphics::CParticleSystem::Get();
    UI::CUITooltipOverlay::Get().Init();
    CMenuNotices::Get().Init();
    Audio::CVoskAudio::Get().Init();
}

void CSceneVosk::PostLoad()
{
    UI::CUIResources::Get().BindTextures();
    m_menu->Load();
    m_game->Load();
    UI::CUITooltipOverlay::Get().Load();
    CMenuNotices::Get().Load();
    SwitchLayer(m_nextCode);
    if (m_layer != nullptr) {
        UpdateViewer();
    }
    CGameInfo::Get().Load();
    if (!m_hostOnStart.empty()) {
        RequestHostOnStart();
    } else if (!m_joinOnStart.m_address.empty()) {
        RequestJoinOnStart();
    }
}

void CSceneVosk::BeginFrame()
{
    if (m_switchPending == 0) {
        return;
    }
    m_switchPending = 0;
    // The old layer is left first: CVosk::OnLeave stops its endpoint and world, so the menu is
    // entered with no game running.
    if (m_leavingLayer != nullptr) {
        m_leavingLayer->OnLeave();
    }
    SwitchLayer(m_nextCode);
}

void CSceneVosk::SwitchLayer(int32_t code)
{
    switch (code) {
    case kSceneMenu:
        m_layer = m_menu;
        break;
    case kSceneHost:
        // StartHost sets the mode by which CVosk::OnEnter picks its endpoint, so it has to succeed
        // before the layer is entered. On failure the code and argument are rewritten, and OnEnter
        // below hands the menu kMenuHostFailed.
        if (m_game->StartHost()) {
            m_layer = m_game;
        } else {
            m_nextCode = kSceneMenu;
            m_argument = kMenuHostFailed;
            m_layer = m_menu;
        }
        break;
    case kSceneJoin:
        m_layer = m_game;
        if (!m_game->StartClient()) {
            m_nextCode = kSceneMenu;
            m_argument = kMenuJoinFailed;
            m_layer = m_menu;
        }
        break;
    // An unknown code keeps the current layer, which is then entered again with m_argument.
    default:
        break;
    }
    if (m_layer != nullptr) {
        m_layer->OnEnter(m_argument);
    }
    m_viewer.m_velocity.Reset();
}

void CSceneVosk::Update()
{
    if (m_layer != nullptr) {
        m_argument = m_layer->Update(&m_nextCode);
        if (m_argument != kStayInLayer) {
            // m_layer stays current until BeginFrame, so the rest of this frame still updates the
            // viewer for and draws the layer that asked to go.
            m_leavingLayer = m_layer;
            m_switchPending = 1;
        }
        Graphics::CParticleSystem::Get().Update();
        UpdateViewer();
    }
    CMenuNotices::Get().Update();
}

void CSceneVosk::LateUpdate()
{
    Audio::CVoskAudio::Get().UpdateMenu();
}

void CSceneVosk::Render()
{
    CGameInfo& info = CGameInfo::Get();
    const auto draw3D = [this] {
        if (m_layer != nullptr) {
            m_layer->Render();
        }
        CDebug::Get().Render();
    };
    const auto drawOverlay = [this] {
        if (m_layer != nullptr) {
            m_layer->RenderOverlay();
        }
        UI::CUITooltipOverlay::Get().Render();
        UI::CUIResources::Get().RenderBatches();
        CMenuNotices::Get().RenderOverlay();
    };
    RenderGameFrame(info.m_post, info.m_chaos, draw3D, drawOverlay);
}

void CSceneVosk::OnResize(CPanel* pPanel)
{
    // Both layers are told, not just the current one, because entering a layer later does not pass
    // it the size.
    m_menu->OnResize(pPanel);
    m_game->OnResize(pPanel);
    m_viewer.UpdateProjection(FieldOfView(), BackBufferAspect());
    CGameInfo& info = CGameInfo::Get();
    info.m_post.OnResize(pPanel);
    info.m_chaos.OnResize(pPanel);
}

void CSceneVosk::Shutdown()
{
    Audio::CVoskAudio::Get().Release();
    // OnLeave must run before the releases below: CVosk::OnLeave still stops its endpoint, which
    // CVosk::Release destroys.
    CVoskSceneLayer* pCurrent = m_switchPending != 0 ? m_leavingLayer : m_layer;
    if (pCurrent != nullptr) {
        pCurrent->OnLeave();
    }
    m_layer = nullptr;
    m_leavingLayer = nullptr;
    m_switchPending = 0;
    UI::CUITooltipOverlay::Get().Release();
    CMenuNotices::Get().Release();
    m_game->Release();
    m_menu->Release();
    UI::CUIResources::Get().Release();
    if (m_listener != nullptr) {
        m_listener->Release();
    }
    CGameInfo::Get().Release();
}

void CSceneVosk::UpdateViewer()
{
    // Follow runs before the listener's update so that sound is heard from this frame's camera
    // position.
    m_viewer.Follow(FieldOfView(), BackBufferAspect());
    if (m_listener != nullptr) {
        m_listener->Update();
    }
}

void CSceneVosk::RequestHostOnStart()
{
    WorldEntry* pWorld = FindOrMakeWorld(m_hostOnStart, m_hostOnStartPlayerLimit);
    if (pWorld == nullptr) {
        return;
    }
    CGameInfo::Get().m_worldList.m_selected = pWorld;
    SwitchOnStart(kSceneHost);
}

void CSceneVosk::RequestJoinOnStart()
{
    // The selection points at the scene's own entry, which must stay alive while it is selected;
    // CVosk::RememberAcceptedPassword writes the accepted password into it.
    CGameInfo::Get().m_serverList.m_selected = &m_joinOnStart;
    SwitchOnStart(kSceneJoin);
}

void CSceneVosk::SwitchOnStart(int32_t code)
{
    m_nextCode = code;
    m_argument = kMenuBackFromGame;  // the game layer's entry argument
    m_leavingLayer = m_layer;
    m_switchPending = 1;
}

}  // namespace App
