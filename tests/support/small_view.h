#pragma once
// The options a player on a small machine would choose, saved where a game whose data lives under a folder reads
// them at start: a window of a fixed small size (640 x 480, the smallest its options offer), the shortest view
// distance and the lowest quality preset. Games started for the play test and the benchmarks draw little this way.

#include <filesystem>

namespace TestSupport {

inline constexpr int kSmallWindowWidth = 640;
inline constexpr int kSmallWindowHeight = 480;

// dataHome is the game's XDG_DATA_HOME. Vertical sync stays on unless told otherwise.
void ChooseSmallestView(const std::filesystem::path& dataHome, bool verticalSync = true);

}  // namespace TestSupport
