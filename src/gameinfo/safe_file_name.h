#pragma once
// Turning a player-chosen name into the name of a folder inside the game's save folders.

#include <string>

namespace Util {

// Every unit from 0 to 31, the blank and each of " % * / : < > ? \ | becomes "_"; everything else stays and the
// length is unchanged. A name made only of one or two dots would name the folder itself or its parent, so its dots
// become "_" too.
std::u16string MakeSafeFileName(const std::u16string& name);

}  // namespace Util
