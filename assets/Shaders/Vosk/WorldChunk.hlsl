// Chunk meshes. A face shows either a tile of the block atlas (palette entry 0) or the colour of its palette entry
// (n, m), texel (n, m) of the palette textures, read in the vertex stage. Positions are world positions, drawn
// relative to the eye.

#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

[[vk::push_constant]] cbuffer ChunkFrame : register(b0)
{
    float4 g_eye;
    float4x4 g_viewProjection;
};

Texture2D g_blocksAlbedo : register(t0);
Texture2D g_blocksEmissive : register(t1);
Texture2D g_paletteAlbedo : register(t2);
Texture2D g_paletteEmissive : register(t3);
SamplerState g_sampler : register(s0);

struct ChunkVertex
{
    float3 position : POSITION;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
    uint2 palette : TEXCOORD1;
    uint light : LIGHTMAP;
};

struct ChunkPixel
{
    float4 position : SV_Position;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
    nointerpolation float4 paletteAlbedo : COLOR0;  // alpha 1: the palette colour replaces the atlas
    nointerpolation float3 paletteEmissive : COLOR1;
    nointerpolation float skyLight : TEXCOORD1;
};

ChunkPixel VShader(ChunkVertex input)
{
    ChunkPixel output;
    output.position = mul(float4(input.position - g_eye.xyz, 1.0), g_viewProjection);
    output.normal = input.normal;
    output.uv = input.uv;
    const int3 texel = int3(min(input.palette, uint2(31, 31)), 0);
    const bool painted = input.palette.x != 0;
    output.paletteAlbedo = painted ? float4(g_paletteAlbedo.Load(texel).rgb, 1.0) : float4(0.0, 0.0, 0.0, 0.0);
    output.paletteEmissive = painted ? g_paletteEmissive.Load(texel).rgb : float3(0.0, 0.0, 0.0);
    output.skyLight = input.light != 0 ? 1.0 : 0.0;
    return output;
}

GBufferOutput PShader(ChunkPixel input)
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
    return MakeGBuffer(albedo, emissive, input.skyLight, input.normal);
}
