#pragma once
// The sky's materials: the star field and the sun and moon billboards, drawn around the eye with the drawn
// object's world-view-projection. The star field writes two parameters before each draw (source proximity,
// night factor); the sun and the moon a colour whose alpha the sky changes (red, green and blue stay 1).
// Each finds its texture when its views are made. Main thread.

#include <array>
#include <cstdint>

#include "graphics/material.h"

namespace Graphics {

class CMatSkyObject : public CWorldMaterial {
public:
    void Setup() override;
    void Create() override;
    void CreateViews() override;
    void Apply() override;

    float m_data[24] = {};  // world-view-projection, then the parameters
    uint8_t* m_block = nullptr;
    // Buffer 1's data: the stars' two parameters, or the sun's or moon's colour.
    float* m_parameters = nullptr;

protected:
    // The parameters' size, their values after Create, and the texture's name.
    CMatSkyObject(uint32_t parameterBytes, std::array<float, 4> initial, const char* textureName);

private:
    uint32_t m_parameterBytes;
    std::array<float, 4> m_initial;
    const char* m_textureName;
};

class CMatStars final : public CMatSkyObject {
public:
    CMatStars() : CMatSkyObject(8, {0.0f, 1.0f, 0.0f, 0.0f}, "star_point_default") {}
};

class CMatSun final : public CMatSkyObject {
public:
    CMatSun() : CMatSkyObject(16, {1.0f, 1.0f, 1.0f, 1.0f}, "sun_default") {}
};

class CMatMoon final : public CMatSkyObject {
public:
    CMatMoon() : CMatSkyObject(16, {1.0f, 1.0f, 1.0f, 1.0f}, "moon_default") {}
};

}  // namespace Graphics
