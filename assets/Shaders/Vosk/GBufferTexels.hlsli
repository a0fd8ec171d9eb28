// The G-buffer's depth and normal at a texel, as the occlusion and the edges read them: from the G-buffer's depth and
// normal targets (g_depth, g_normals), or with PACKED_GBUFFER from their packed copies (g_packedDepth,
// g_packedNormalXY, g_packedNormalZW; see PackedGBuffer.hlsli), bit for bit the same values. The including shader
// declares the textures. A texel outside the target reads as zero either way.

#ifdef PACKED_GBUFFER
#include "../Resources/Shaders/Vosk/PackedGBuffer.hlsli"
#endif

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
#ifdef PACKED_GBUFFER
    return float3(UnpackHalves(g_packedNormalXY.Load(texel)), f16tof32(g_packedNormalZW.Load(texel)));
#else
    return g_normals.Load(int3(texel, 0)).xyz;
#endif
}
