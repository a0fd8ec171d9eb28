/*
 * Keeps one shared folder and play-time source behind a mutex and hands out copies, so no caller
 * holds a reference to state another thread may replace.
 */
#include "world/played_world.h"

namespace Multiverse {

void CPlayedWorld::SetFolder(std::u16string folder)
{
    std::scoped_lock lock(m_lock);
    m_folder = std::move(folder);
}

std::u16string CPlayedWorld::GetFolder() const
{
    std::scoped_lock lock(m_lock);
    return m_folder;
}

void CPlayedWorld::SetPlayTimeSource(std::function<PlayTimeStamp()> source)
{
    std::scoped_lock lock(m_lock);
    m_playTimeSource = std::move(source);
}

PlayTimeStamp CPlayedWorld::GetPlayTime() const
{
    std::function<PlayTimeStamp()> source;
    {
        std::scoped_lock lock(m_lock);
        // The copy keeps the callable alive if SetPlayTimeSource replaces it during the call.
        source = m_playTimeSource;
    }
    // Called outside this lock: the source takes the universe lock itself.
    return source ? source() : PlayTimeStamp{};
}

CPlayedWorld& GetPlayedWorld()
{
    static CPlayedWorld world;
    return world;
}

}  // namespace Multiverse
