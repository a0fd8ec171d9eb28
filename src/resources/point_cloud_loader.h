#pragma once
// Reads the robot's voxel point cloud: the narrow ASCII PLY shape the model uses, nothing more. Every point is one
// coloured voxel with integer coordinates; the file's vertical axis is its third coordinate, the game's is y.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Actors {

struct CloudPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct CloudBounds {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

class CPointCloudLoader {
public:
    CPointCloudLoader() = default;
    virtual ~CPointCloudLoader() = default;
    CPointCloudLoader(const CPointCloudLoader&) = delete;
    CPointCloudLoader& operator=(const CPointCloudLoader&) = delete;

    // Reads the file; returns only on success. A missing file, a property count other than 6 or 7, or a file that
    // ends before its announced points ends the process.
    void Load(const char* path);
    // The same on text in memory: false with the reason when the text is refused; the loader is then empty.
    bool Parse(std::string_view text, std::string* pError);

    CloudBounds m_minimum{2147483647, 2147483647, 2147483647};
    CloudBounds m_maximum{-2147483647 - 1, -2147483647 - 1, -2147483647 - 1};
    uint64_t m_count = 0;
    std::unique_ptr<CloudPoint[]> m_points;  // handed to its user, who owns it from then on

private:
    void Clear();
};

}  // namespace Actors
