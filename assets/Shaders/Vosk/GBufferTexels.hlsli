// The G-buffer's depth and normal at a texel, as the occlusion and the edges read them. The normal comes from the
// G-buffer's two packed normal targets (see GBuffer.hlsli): read as textures (g_normalXY, g_normalZW), or with
// PACKED_GBUFFER through unordered-access views of them (g_packedNormalXY, g_packedNormalZW). The depth comes from
// the G-buffer's depth target (g_depth), or with PACKED_GBUFFER from its packed copy (g_packedDepth), bit for bit
// the same value. The including shader declares the textures. A texel outside the target reads as zero either way.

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
#ifdef PACKED_GBUFFER
    return UnpackNormal(g_packedNormalXY.Load(texel), g_packedNormalZW.Load(texel));
#else
    return UnpackNormal(g_normalXY.Load(int3(texel, 0)), g_normalZW.Load(int3(texel, 0)));
#endif
}
