// The G-buffer's depth and normals kept bit for bit in 32-bit integer texels: the depth's bits in one texel (a copy the
// lighting's packing pass makes); the normal's four halves two to a texel, x and y in one, z and w in the other, the
// first of each pair in the low bits (the G-buffer's own targets 2 and 3). The lighting's occlusion and edges read some
// twenty depths and seven normals a pixel, and read them packed through unordered-access views: the software rasteriser
// reads such a texel within the shader as its bits, where each read of a depth or float texture is a call of its own,
// and a texel read of a sampled image works out a level for each pixel besides.

#ifndef PACKED_GBUFFER_HLSLI
#define PACKED_GBUFFER_HLSLI

// A float's half as a 16-bit float target stores it, rounded toward zero (Vulkan lets a device round either way
// there, and the software rasteriser truncates), worked out in integer steps: the software rasteriser converts a
// float to a half or back lane by lane, where these steps run on all lanes at once. For values within the range of
// halves, as unit normals are.
uint HalfBits(float value)
{
    const uint bits = asuint(value);
    const uint sign = (bits >> 16) & 0x8000;
    const uint exponent = (bits >> 23) & 0xFF;
    const uint mantissa = bits & 0x7FFFFF;
    // Below a half's smallest normal value (exponent 113) the mantissa with its leading one shifts into a subnormal
    // half, and below its smallest subnormal (exponent 103) it shifts out altogether.
    const uint subnormal = (mantissa | 0x800000) >> min(126 - min(exponent, 126u), 31u);
    return sign | (exponent >= 113 ? ((exponent - 112) << 10) | (mantissa >> 13) : subnormal);
}

// The half's value, exactly.
float HalfValue(uint half)
{
    const uint magnitude = half & 0x7FFF;
    // A normal half's exponent moves up by 112 (127 - 15); a subnormal's mantissa counts in 2^-24.
    const float value =
        magnitude >= 0x400 ? asfloat((magnitude << 13) + (112u << 23)) : float(magnitude) * (1.0 / 16777216.0);
    return asfloat(asuint(value) | ((half & 0x8000) << 16));
}

uint PackHalves(float2 values)
{
    return HalfBits(values.x) | (HalfBits(values.y) << 16);
}

float2 UnpackHalves(uint packed)
{
    return float2(HalfValue(packed & 0xFFFF), HalfValue(packed >> 16));
}

// The normal's x, y and z from its two words.
float3 UnpackNormal(uint xy, uint zw)
{
    return float3(UnpackHalves(xy), HalfValue(zw & 0xFFFF));
}

#endif
