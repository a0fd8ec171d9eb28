// The G-buffer's depth and normal at a texel, as the occlusion and the edges read them. The normal comes from the
// G-buffer's two packed normal targets (g_normalXY, g_normalZW; see GBuffer.hlsli), which the including shader
// declares as textures or as unordered-access views. The depth comes from the G-buffer's depth target (g_depth), or
// with PACKED_GBUFFER from its packed copy (g_packedDepth), bit for bit the same value. A texel outside the target
// reads as zero either way.

#include "../Resources/Shaders/Vosk/PackedGBuffer.hlsli"

float GBufferDepth(int2 texel)
{
#ifdef PACKED_GBUFFER
    return asfloat(g_packedDepth.Load(texel));
#else
    return g_depth.Load(int3(texel, 0));
#endif
}

float3 GBufferNormal(int2 texel)
{
    return UnpackNormal(g_normalXY[texel], g_normalZW[texel]);
}
