#include "game/game_info.h"

#include "game/apply_settings.h"
#include "graphics/post_inputs.h"
#include "util/file_system.h"
#include "util/save_paths.h"

namespace App {

CGameInfo& CGameInfo::Get()
{
    static CGameInfo info;
    return info;
}

void CGameInfo::Init()
{
    // A folder that cannot be made shows later, as a refused open inside it.
    Util::EnsureFolder(Util::SaveRootDir());
    Util::EnsureFolder(Util::GameDataDir());
    Util::EnsureFolder(Util::WorldsDir());
    m_settings.Load();
    // The post effects read their options and the grain its picture values from the pending video block.
    Graphics::SetVideoSettingsSource(&m_settings.m_video.m_pending);
    m_post.Init();
    m_chaos.Init();
}

void CGameInfo::Load()
{
    m_post.Load();
    m_chaos.Load();
    ApplyDisplaySettings(m_settings);
    ApplyViewSettings(m_settings);
    ApplyControlSettings(m_settings);
}

void CGameInfo::Release()
{
    m_chaos.Release();
    m_post.Release();
}

}  // namespace App
