// The full-screen composite: copies the finished scene, pixel for pixel, into the target it draws in.

#include "../Resources/Shaders/FullScreen.hlsli"

Texture2D g_scene : register(t0);

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

float4 PShader(FullScreenVertex input) : SV_Target
{
    return g_scene.Load(int3(int2(input.position.xy), 0));
}
