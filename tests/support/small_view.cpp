/*
 * Puts the small-machine choices into the pending general and video options of a settings object
 * opened on the game's data folder, then commits both groups.
 */
#include "support/small_view.h"

#include "core/utf.h"
#include "gameinfo/game_settings.h"

namespace TestSupport {

namespace {

constexpr uint8_t kResolutionList4x3 = 2;  // the 4:3 list, whose first size is 640 x 480
constexpr uint8_t kViewDistance = 4;
constexpr uint8_t kLowestQuality = 0;

}  // namespace

void ChooseSmallestView(const std::filesystem::path& dataHome, bool verticalSync)
{
    const std::filesystem::path folder = dataHome / "orrivane" / "gamedata";
    std::filesystem::create_directories(folder);
    App::CGameSettings settings(Util::Utf8ToWide((folder / "settings").string()));
    App::GeneralSettings& general = settings.m_general.m_pending;
    general.m_resizable = 0;
    general.m_resolutionList = kResolutionList4x3;
    // The size is kept per list, so index 0 goes into the slot of the list chosen just above.
    general.m_resolution[kResolutionList4x3] = 0;
    general.m_verticalSync = verticalSync ? 1 : 0;
    settings.m_video.m_pending.m_viewDistance = kViewDistance;
    settings.m_video.m_pending.m_preset = kLowestQuality;
    settings.WriteQualityPreset(kLowestQuality);
    // The commits come last, once the pending values are filled in.
    settings.CommitGeneral();
    settings.CommitVideo();
}

}  // namespace TestSupport
