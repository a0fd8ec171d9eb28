// The G-buffer's depth and normals kept bit for bit in 32-bit integer texels: the depth's bits in one texel; the
// normal's four halves two to a texel, x and y in one, z and w in the other, the first of each pair in the low bits.
// The lighting's occlusion and edges read some twenty depths and seven normals a pixel, and read them packed through
// unordered-access views: the software rasteriser reads such a texel within the shader as its bits, where each read
// of a depth or float texture is a call of its own, and a texel read of a sampled image works out a level for each
// pixel besides.

uint PackHalves(float2 values)
{
    return f32tof16(values.x) | (f32tof16(values.y) << 16);
}

// The normal target's values are halves, so the round trip is exact.
float2 UnpackHalves(uint packed)
{
    return float2(f16tof32(packed), f16tof32(packed >> 16));
}
