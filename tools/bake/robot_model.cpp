#include "bake/robot_model.h"

#include <cstdio>
#include <vector>

namespace Bake {

namespace {

struct Voxel {
    int x;
    int y;  // depth (the file's second value)
    int z;  // height (the file's third value)
    int r;
    int g;
    int b;
};

class CVoxelBuilder {
public:
    // A box of voxels, inclusive bounds; only its shell is kept, since the inside is never seen.
    void Box(int x0, int x1, int y0, int y1, int z0, int z1, int r, int g, int b)
    {
        for (int z = z0; z <= z1; ++z) {
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    const bool shell = x == x0 || x == x1 || y == y0 || y == y1 || z == z0 || z == z1;
                    if (shell) {
                        Put(x, y, z, r, g, b);
                    }
                }
            }
        }
    }
    // Later voxels paint over earlier ones at the same cell.
    void Put(int x, int y, int z, int r, int g, int b)
    {
        for (Voxel& v : m_voxels) {
            if (v.x == x && v.y == y && v.z == z) {
                v = {x, y, z, r, g, b};
                return;
            }
        }
        m_voxels.push_back({x, y, z, r, g, b});
    }
    const std::vector<Voxel>& Voxels() const { return m_voxels; }

private:
    std::vector<Voxel> m_voxels;
};

}  // namespace

std::string WriteRobotModel()
{
    // Six voxels to a world unit: a robot 11 voxels (about 1.8 units) tall, facing -y (the front).
    CVoxelBuilder robot;
    const int body[3] = {150, 158, 168};
    const int dark[3] = {62, 66, 74};
    const int accent[3] = {235, 170, 50};
    robot.Box(-3, -2, -1, 1, 0, 2, body[0], body[1], body[2]);              // legs, a gap between them
    robot.Box(1, 2, -1, 1, 0, 2, body[0], body[1], body[2]);
    robot.Box(-3, -2, -2, 1, 0, 0, dark[0], dark[1], dark[2]);             // feet
    robot.Box(1, 2, -2, 1, 0, 0, dark[0], dark[1], dark[2]);
    robot.Box(-3, 2, -1, 1, 3, 6, body[0], body[1], body[2]);              // torso
    robot.Box(-1, 0, -1, -1, 4, 5, accent[0], accent[1], accent[2]);       // chest light
    robot.Box(-4, -4, -1, 0, 2, 6, dark[0], dark[1], dark[2]);             // arms
    robot.Box(3, 3, -1, 0, 2, 6, dark[0], dark[1], dark[2]);
    robot.Box(-2, 1, -1, 1, 7, 9, body[0], body[1], body[2]);              // head
    for (int x = -2; x <= 1; ++x) {
        robot.Put(x, -1, 8, 40, 220, 235);                                 // the visor
    }
    robot.Put(0, 0, 10, 255, 80, 60);                                      // antenna light

    std::string text = "ply\nformat ascii 1.0\ncomment Orrivane robot, one voxel per point\n";
    text += "element vertex " + std::to_string(robot.Voxels().size()) + "\n";
    text += "property int x\nproperty int y\nproperty int z\n";
    text += "property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n";
    for (const Voxel& v : robot.Voxels()) {
        char line[96];
        std::snprintf(line, sizeof(line), "%d %d %d %d %d %d\n", v.x, v.y, v.z, v.r, v.g, v.b);
        text += line;
    }
    return text;
}

}  // namespace Bake
