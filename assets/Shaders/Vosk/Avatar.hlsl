// Player avatars: coloured vertices over the avatar grid texture, placed by the object's world matrix.

#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

cbuffer AvatarDraw : register(b0)
{
    float4 g_eye;
    float4x4 g_world;
    float4x4 g_viewProjection;
};

Texture2D g_grid : register(t0);
SamplerState g_sampler : register(s0);

struct AvatarVertex
{
    float3 position : POSITION;
    float3 normal : NORMAL;
    float4 colour : COLOR0;
    float2 uv : TEXCOORD0;
};

struct AvatarPixel
{
    float4 position : SV_Position;
    float3 normal : NORMAL;
    float4 colour : COLOR0;
    float2 uv : TEXCOORD0;
};

AvatarPixel VShader(AvatarVertex input)
{
    AvatarPixel output;
    const float4 world = mul(float4(input.position, 1.0), g_world);
    output.position = mul(float4(world.xyz - g_eye.xyz, 1.0), g_viewProjection);
    output.normal = mul(float4(input.normal, 0.0), g_world).xyz;
    output.colour = input.colour;
    output.uv = input.uv;
    return output;
}

GBufferOutput PShader(AvatarPixel input)
{
    const float4 grid = g_grid.Sample(g_sampler, input.uv);
    const float3 albedo = input.colour.rgb * grid.rgb;
    // The grid's lines glow a little in the avatar's colour.
    const float3 emissive = albedo * grid.a * 0.25;
    return MakeGBuffer(albedo, emissive, 1.0, input.normal);
}
