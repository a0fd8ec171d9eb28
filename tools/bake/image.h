#pragma once
// A small RGBA8 image with the drawing and noise helpers the texture generators share. Everything is integer or
// plain float arithmetic on fixed seeds, so a bake gives the same bytes on every run.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Bake {

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};

inline uint8_t ToByte(float value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

inline Rgba MakeRgba(float r, float g, float b, float a = 1.0f)
{
    return Rgba{ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
}

inline Rgba Scale(Rgba c, float f)
{
    return MakeRgba(c.r / 255.0f * f, c.g / 255.0f * f, c.b / 255.0f * f, c.a / 255.0f);
}

inline Rgba Mix(Rgba a, Rgba b, float t)
{
    auto lerp = [t](uint8_t x, uint8_t y) { return static_cast<float>(x) / 255.0f * (1 - t) + y / 255.0f * t; };
    return MakeRgba(lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a));
}

// Integer hash noise: the same (x, y, seed) always gives the same value in [0, 1).
inline uint32_t Hash3(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

inline float Noise(int x, int y, uint32_t seed)
{
    return static_cast<float>(Hash3(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) >> 8) / 16777216.0f;
}

// Smooth value noise with the given cell size, wrapping at `period` cells so tiles repeat without seams.
inline float ValueNoise(float x, float y, float cell, int period, uint32_t seed)
{
    const float fx = x / cell;
    const float fy = y / cell;
    const int x0 = static_cast<int>(std::floor(fx));
    const int y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - x0;
    const float ty = fy - y0;
    auto at = [&](int cx, int cy) {
        return Noise(((cx % period) + period) % period, ((cy % period) + period) % period, seed);
    };
    const float sx = tx * tx * (3 - 2 * tx);
    const float sy = ty * ty * (3 - 2 * ty);
    const float top = at(x0, y0) * (1 - sx) + at(x0 + 1, y0) * sx;
    const float bottom = at(x0, y0 + 1) * (1 - sx) + at(x0 + 1, y0 + 1) * sx;
    return top * (1 - sy) + bottom * sy;
}

class CImage {
public:
    CImage(int width, int height, Rgba fill = {}) : m_width(width), m_height(height),
        m_pixels(static_cast<size_t>(width) * height, fill) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Rgba& At(int x, int y) { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    const Rgba& At(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    void Set(int x, int y, Rgba c)
    {
        if (Contains(x, y)) {
            At(x, y) = c;
        }
    }
    void FillRect(int x0, int y0, int w, int h, Rgba c)
    {
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                Set(x, y, c);
            }
        }
    }
    void Blit(const CImage& source, int x0, int y0)
    {
        for (int y = 0; y < source.Height(); ++y) {
            for (int x = 0; x < source.Width(); ++x) {
                Set(x0 + x, y0 + y, source.At(x, y));
            }
        }
    }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out;
        out.reserve(m_pixels.size() * 4);
        for (const Rgba& p : m_pixels) {
            out.push_back(p.r);
            out.push_back(p.g);
            out.push_back(p.b);
            out.push_back(p.a);
        }
        return out;
    }
    // The red channel only, for single-channel formats.
    std::vector<uint8_t> RedBytes() const
    {
        std::vector<uint8_t> out;
        out.reserve(m_pixels.size());
        for (const Rgba& p : m_pixels) {
            out.push_back(p.r);
        }
        return out;
    }

private:
    int m_width;
    int m_height;
    std::vector<Rgba> m_pixels;
};

}  // namespace Bake
