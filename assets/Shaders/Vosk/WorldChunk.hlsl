// Chunk meshes. A face shows either a tile of the block atlas (palette entry 0) or the colour of its palette entry
// (n, m), texel (n, m) of the palette textures, read in the vertex stage. Vertices are packed (see chunk_vertex.h):
// sixteenths of a block from the draw's origin, the face's axis and flags, atlas coordinates in 1/512ths; the world
// position they give is exact, and is drawn relative to the eye. OPAQUE draws the faces whose texels are all solid:
// without the discard, the rasteriser writes depth before shading. The atlas has one level, so its tiles are read
// at level 0 without derivatives.

#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

[[vk::push_constant]] cbuffer ChunkFrame : register(b0)
{
    float4 g_eye;
    float4x4 g_viewProjection;
    float4 g_origin;  // the drawn mesh's origin, a whole block
};

Texture2D g_blocksAlbedo : register(t0);
Texture2D g_blocksEmissive : register(t1);
Texture2D g_paletteAlbedo : register(t2);
Texture2D g_paletteEmissive : register(t3);
SamplerState g_sampler : register(s0);

static const float3 kFaceNormals[6] = {
    float3(-1.0, 0.0, 0.0), float3(1.0, 0.0, 0.0), float3(0.0, -1.0, 0.0),
    float3(0.0, 1.0, 0.0),  float3(0.0, 0.0, -1.0), float3(0.0, 0.0, 1.0),
};

struct ChunkVertex
{
    int4 position : POSITION;  // w: the face in bits 0-2, sky light in bit 3, the tile glows in bit 5
    uint2 uv : TEXCOORD0;
    uint4 palette : TEXCOORD1;
};

struct ChunkPixel
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    nointerpolation float4 normalSky : NORMAL;  // one face, one normal; w the sky light
    nointerpolation float4 paletteAlbedo : COLOR0;  // alpha 1: the palette colour replaces the atlas
    nointerpolation float4 paletteEmissive : COLOR1;  // w 0: the emission atlas holds nothing on this tile
};

ChunkPixel VShader(ChunkVertex input)
{
    ChunkPixel output;
    const float3 world = g_origin.xyz + float3(input.position.xyz) * (1.0 / 16.0);
    output.position = mul(float4(world - g_eye.xyz, 1.0), g_viewProjection);
    const uint flags = uint(input.position.w);
    output.normalSky = float4(kFaceNormals[min(flags & 7u, 5u)], (flags & 8u) != 0 ? 1.0 : 0.0);
    output.uv = float2(input.uv) * (1.0 / 512.0);
    const int3 texel = int3(min(input.palette.xy, uint2(31, 31)), 0);
    const bool painted = input.palette.x != 0;
    output.paletteAlbedo = painted ? float4(g_paletteAlbedo.Load(texel).rgb, 1.0) : float4(0.0, 0.0, 0.0, 0.0);
    output.paletteEmissive = float4(painted ? g_paletteEmissive.Load(texel).rgb : float3(0.0, 0.0, 0.0),
                                    (flags & 32u) != 0 ? 1.0 : 0.0);
    return output;
}

GBufferOutput PShader(ChunkPixel input)
{
    float3 albedo = input.paletteAlbedo.rgb;
    float3 emissive = input.paletteEmissive.rgb;
    if (input.paletteAlbedo.a == 0.0)
    {
        const float4 tile = g_blocksAlbedo.SampleLevel(g_sampler, input.uv, 0.0);
#ifndef OPAQUE
        clip(tile.a - 0.5);
#endif
        albedo = tile.rgb;
        emissive = input.paletteEmissive.a != 0.0 ? g_blocksEmissive.SampleLevel(g_sampler, input.uv, 0.0).rgb
                                      : float3(0.0, 0.0, 0.0);
    }
    return MakeGBuffer(albedo, emissive, input.normalSky.w, input.normalSky.xyz);
}
