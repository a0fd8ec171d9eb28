// The G-buffer's depth and normals kept bit for bit in 8-bit colour texels: the depth's four bytes in one texel,
// lowest byte in red; the normal's four halves two to a texel, x and y in one, z and w in the other, each lowest
// byte first. The software rasteriser reads an 8-bit colour texel within the shader, where each read of a depth or
// float texture is a call of its own: the lighting's occlusion and edges read some twenty depths and seven normals a
// pixel, and read them packed.

// Four bytes, lowest first, as the 8-bit target stores them.
float4 PackBytes(uint bits)
{
    return float4(bits & 0xFFu, (bits >> 8) & 0xFFu, (bits >> 16) & 0xFFu, bits >> 24) * (1.0 / 255.0);
}

// The texel's two 16-bit halves, lowest first, each in the low bits of a word. A channel reads back as its byte
// over 255 to within a float's rounding, so first + 256 x second comes within 0.02 of the integer it stands for,
// and adding 1.5 x 2^23 rounds it to that integer in the low bits of the sum's mantissa: four multiplies, roundings
// and conversions fewer than rounding each byte.
uint2 UnpackHalfWords(float4 packed)
{
    const float2 values = packed.xz * 255.0 + packed.yw * 65280.0;
    return asuint(values + 12582912.0) & 0xFFFFu;
}

uint UnpackBytes(float4 packed)
{
    const uint2 halves = UnpackHalfWords(packed);
    return halves.x | (halves.y << 16);
}

float4 PackDepth(float depth)
{
    return PackBytes(asuint(depth));
}

// A texel outside the texture reads as zero, as the depth buffer's own does.
float UnpackDepth(float4 packed)
{
    return asfloat(UnpackBytes(packed));
}

// Two halves, the first in the low bytes. The normal target's values are halves, so the round trip is exact.
float4 PackHalves(float2 values)
{
    return PackBytes(f32tof16(values.x) | (f32tof16(values.y) << 16));
}

float2 UnpackHalves(float4 packed)
{
    return f16tof32(UnpackHalfWords(packed));
}
