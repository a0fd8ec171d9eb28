// The depth buffer's values kept bit for bit in the four bytes of an 8-bit colour texel, lowest byte in red. The
// software rasteriser reads an 8-bit colour texel within the shader, where each read of a depth or float texture
// is a call of its own: the lighting's occlusion and edges read some twenty depths a pixel, and read them packed.

float4 PackDepth(float depth)
{
    const uint bits = asuint(depth);
    return float4(bits & 0xFFu, (bits >> 8) & 0xFFu, (bits >> 16) & 0xFFu, bits >> 24) * (1.0 / 255.0);
}

// A texel outside the texture reads as zero, as the depth buffer's own does.
float UnpackDepth(float4 packed)
{
    const uint4 bytes = uint4(round(packed * 255.0));
    return asfloat(bytes.x | (bytes.y << 8) | (bytes.z << 16) | (bytes.w << 24));
}
