#pragma once
// The player's robot as an ASCII PLY point cloud: one coloured voxel per line, coordinates as x, depth, height.

#include <string>

namespace Bake {

std::string WriteRobotModel();

}  // namespace Bake
