#pragma once
// The materials that draw the solid world into the G-buffer: chunk meshes and liquid meshes (their camera values
// are written once a frame from the camera of the last draw), items and avatars (the drawn object's world matrix
// and camera per draw) and fading blocks. Every value travels as root constants; none of these owns a GPU
// buffer. Main thread.

#include "graphics/material.h"

namespace Graphics {

class CMatWorldChunk final : public CWorldMaterial {
public:
    CMatWorldChunk();
    void Setup() override;
    void Create() override;
    void Update() override;
    // Per draw: the drawing object's position, the origin its mesh's packed vertices are relative to.
    void Apply() override;

    float m_data[24] = {};  // position, view-projection, the draw's origin
    uint8_t* m_block = nullptr;
};

// The boxes of the depth test: the eye, the view-projection, and per box its low and high corners (world units).
class CMatDepthBox final : public CWorldMaterial {
public:
    CMatDepthBox();
    void Setup() override;
    void Create() override;
    // The next box to draw; Apply writes the camera with it.
    void SetBox(const float low[3], const float high[3]);
    void Apply() override;

    float m_data[28] = {};
    uint8_t* m_block = nullptr;
};

class CMatWorldLiquid final : public CWorldMaterial {
public:
    static CMatWorldLiquid* Allocate();
    CMatWorldLiquid();
    void Setup() override;
    void Create() override;
    void Update() override;

    float m_data[21] = {};  // position, view-projection, then the running time
    uint8_t* m_block = nullptr;
    uint8_t* m_timeBlock = nullptr;
};

// Items and avatars: {position, the object's world matrix, view-projection} per draw.
class CMatItem : public CWorldMaterial {
public:
    CMatItem();
    void Setup() override;
    void Create() override;
    void Apply() override;

    float m_data[36] = {};
    uint8_t* m_block = nullptr;
};

class CMatAvatar final : public CMatItem {
public:
    CMatAvatar();
    // Also takes its texture, the avatar grid.
    void Create() override;
};

class CMatBlockFade final : public CWorldMaterial {
public:
    CMatBlockFade();
    void Setup() override;
    void Create() override;
    void Apply() override;

    float m_data[24] = {};  // position, view-projection, time, three zeros
    uint8_t* m_block = nullptr;
};

}  // namespace Graphics
