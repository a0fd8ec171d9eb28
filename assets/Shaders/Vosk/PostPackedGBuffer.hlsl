// The G-buffer's depth copied into a 32-bit integer target for the lighting (see PackedGBuffer.hlsli); the G-buffer
// writes its normals packed already.

#include "../Resources/Shaders/FullScreen.hlsli"

Texture2D<float> g_depth : register(t0);
SamplerState g_nearest : register(s0);

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

uint PShader(FullScreenVertex input) : SV_Target
{
    return asuint(g_depth.SampleLevel(g_nearest, input.uv, 0));
}
