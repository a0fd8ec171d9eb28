// Items held, dropped or previewed: an item mesh in its object's space, placed by the object's world matrix; the
// faces show atlas tiles or palette colours as chunk faces do, always fully lit by the sky.

#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

cbuffer ItemDraw : register(b0)
{
    float4 g_eye;
    float4x4 g_world;
    float4x4 g_viewProjection;
};

Texture2D g_blocksAlbedo : register(t0);
Texture2D g_blocksEmissive : register(t1);
Texture2D g_paletteAlbedo : register(t2);
Texture2D g_paletteEmissive : register(t3);
SamplerState g_sampler : register(s0);

struct ItemVertex
{
    float3 position : POSITION;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
    uint2 palette : TEXCOORD1;
};

struct ItemPixel
{
    float4 position : SV_Position;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
    nointerpolation float4 paletteAlbedo : COLOR0;
    nointerpolation float3 paletteEmissive : COLOR1;
};

ItemPixel VShader(ItemVertex input)
{
    ItemPixel output;
    const float4 world = mul(float4(input.position, 1.0), g_world);
    output.position = mul(float4(world.xyz - g_eye.xyz, 1.0), g_viewProjection);
    output.normal = mul(float4(input.normal, 0.0), g_world).xyz;
    output.uv = input.uv;
    const int3 texel = int3(min(input.palette, uint2(31, 31)), 0);
    const bool painted = input.palette.x != 0;
    output.paletteAlbedo = painted ? float4(g_paletteAlbedo.Load(texel).rgb, 1.0) : float4(0.0, 0.0, 0.0, 0.0);
    output.paletteEmissive = painted ? g_paletteEmissive.Load(texel).rgb : float3(0.0, 0.0, 0.0);
    return output;
}

GBufferOutput PShader(ItemPixel input)
{
    float3 albedo = input.paletteAlbedo.rgb;
    float3 emissive = input.paletteEmissive;
    if (input.paletteAlbedo.a == 0.0)
    {
        const float4 tile = g_blocksAlbedo.Sample(g_sampler, input.uv);
        clip(tile.a - 0.5);
        albedo = tile.rgb;
        emissive = g_blocksEmissive.Sample(g_sampler, input.uv).rgb;
    }
    return MakeGBuffer(albedo, emissive, 1.0, input.normal);
}
