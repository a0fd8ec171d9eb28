// Chunk meshes. A face shows either a tile of the block atlas (palette entry 0) or the colour of its palette entry
// (n, m), texel (n, m) of the palette textures. Vertices are packed (see chunk_vertex.h): sixteenths of a block from
// the draw's origin, the face's axis and flags, atlas coordinates in 1/512ths; the world position they give is
// exact, and is drawn relative to the eye. OPAQUE draws the faces whose texels are all solid: without the discard,
// the rasteriser writes depth before shading. The atlas has one level, so its tiles are read at level 0 without
// derivatives.
// Besides the position and the atlas coordinates, a face passes one flat word: its flags and palette entry. The
// software rasteriser sets up and stores every interpolant of every triangle on the one thread that feeds all its
// shading threads, so the pixel works out the normal and reads the palette (for the few faces that show it) itself.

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
    // Bits 0-7: the vertex's flags (the face 0-5: -x, +x, -y, +y, -z, +z); 8-15 and 16-23: the palette entry.
    nointerpolation uint face : TEXCOORD1;
};

ChunkPixel VShader(ChunkVertex input)
{
    ChunkPixel output;
    const float3 world = g_origin.xyz + float3(input.position.xyz) * (1.0 / 16.0);
    output.position = mul(float4(world - g_eye.xyz, 1.0), g_viewProjection);
    output.uv = float2(input.uv) * (1.0 / 512.0);
    const uint2 entry = min(input.palette.xy, uint2(31, 31));
    output.face = (uint(input.position.w) & 255u) | (entry.x << 8) | (entry.y << 16);
    return output;
}

// The face's outward unit normal (x, y, z as halves, zero where it has none, never -0) as the G-buffer's two words
// hold it (see GBuffer.hlsli), put together from the face's axis and side: a face's normal is a whole axis, which
// the normal's unit length and halves keep as it is.
uint2 FaceNormalWords(uint flags)
{
    const uint face = min(flags & 7u, 5u);
    const uint axis = face >> 1;
    const uint one = (face & 1u) != 0 ? kHalfOne : kHalfOne | 0x8000u;
    const uint xy = axis == 0 ? one : (axis == 1 ? one << 16 : 0u);
    return uint2(xy, (axis == 2 ? one : 0u) | (kHalfOne << 16));
}

GBufferOutput PShader(ChunkPixel input)
{
    const uint flags = input.face & 255u;
    const int3 texel = int3((input.face >> 8) & 255u, (input.face >> 16) & 255u, 0);
    const bool painted = texel.x != 0;
    float3 albedo = float3(0.0, 0.0, 0.0);
    float3 emissive = float3(0.0, 0.0, 0.0);
    // The palette is read only by a group of pixels that shows it: the rasteriser runs both sides of a branch but
    // skips a loop that no pixel of its group enters.
    [loop]
    for (int read = 0; read < 1 && painted; ++read)
    {
        albedo = g_paletteAlbedo.Load(texel).rgb;
        emissive = g_paletteEmissive.Load(texel).rgb;
    }
    if (!painted)
    {
        const float4 tile = g_blocksAlbedo.SampleLevel(g_sampler, input.uv, 0.0);
#ifndef OPAQUE
        clip(tile.a - 0.5);
#endif
        albedo = tile.rgb;
        emissive = (flags & 32u) != 0 ? g_blocksEmissive.SampleLevel(g_sampler, input.uv, 0.0).rgb
                                      : float3(0.0, 0.0, 0.0);
    }
    return MakeGBufferWords(albedo, emissive, (flags & 8u) != 0 ? 1.0 : 0.0, FaceNormalWords(flags));
}
