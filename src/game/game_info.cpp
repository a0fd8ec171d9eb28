#include "game/game_info.h"

#include "game/apply_settings.h"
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
}

void CGameInfo::Load()
{
    ApplyDisplaySettings(m_settings);
    ApplyViewSettings(m_settings);
    ApplyControlSettings(m_settings);
}

}  // namespace App
