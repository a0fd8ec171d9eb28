// Two pictures of the same size added texel by texel (the particles over the lit scene).

#include "../Resources/Shaders/FullScreen.hlsli"

Texture2D g_first : register(t0);
Texture2D g_second : register(t1);

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

float4 PShader(FullScreenVertex input) : SV_Target
{
    const int3 pixel = int3(int2(input.position.xy), 0);
    return g_first.Load(pixel) + g_second.Load(pixel);
}
