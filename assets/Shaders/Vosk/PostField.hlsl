// The corrupted field: the picture seen through a shimmer that grows with distance, tinted by the fog while a world
// runs. Each pixel's view ray comes from the camera's world matrix times its inverse projection.

#include "../Resources/Shaders/FullScreen.hlsli"

cbuffer FieldFrame : register(b0)
{
    float4 g_world;  // w: 1 while a world runs
    float4 g_fog;
    float4 g_eye;
    float4x4 g_inverseProjection;
    float4x4 g_cameraWorld;
    float4x4 g_rayMatrix;
};

Texture2D g_picture : register(t0);
Texture2D<float> g_depth : register(t1);
Texture2D g_noise : register(t2);
SamplerState g_sampler : register(s0);

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

float4 PShader(FullScreenVertex input) : SV_Target
{
    const float depth = g_depth.Sample(g_sampler, input.uv);
    const float4 clip = float4(input.uv.x * 2.0 - 1.0, 1.0 - input.uv.y * 2.0, depth, 1.0);
    const float4 world = mul(clip, g_rayMatrix);
    const float3 seen = world.xyz / world.w - g_eye.xyz;
    const float reach = saturate(length(seen) / max(g_fog.y, 1.0));
    const float2 shimmer = (g_noise.Sample(g_sampler, input.uv * 4.0 + g_eye.xz * 0.01).xy - 0.5) * 0.01 * reach;
    const float3 colour = g_picture.Sample(g_sampler, input.uv + shimmer).rgb;
    const float3 tint = float3(0.35, 0.1, 0.45) * reach * g_world.w;
    return float4(lerp(colour, tint, reach * 0.3), 1.0);
}
