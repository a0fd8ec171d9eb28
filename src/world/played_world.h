#pragma once
// The world being played, as the chunk files and the generation table reach it: the world's folder and the
// universe's play time. The universe sets both when a hosted game starts; tests set their own. Safe across threads.

#include <functional>
#include <mutex>
#include <string>

#include "world/chunk_records.h"

namespace Multiverse {

class CPlayedWorld {
public:
    // The world folder, without a trailing "/".
    void SetFolder(std::u16string folder);
    std::u16string GetFolder() const;

    // The source of the play-time stamp; without one the stamp is zero.
    void SetPlayTimeSource(std::function<PlayTimeStamp()> source);
    PlayTimeStamp GetPlayTime() const;

private:
    mutable std::mutex m_lock;
    std::u16string m_folder;
    std::function<PlayTimeStamp()> m_playTimeSource;
};

CPlayedWorld& GetPlayedWorld();

}  // namespace Multiverse
