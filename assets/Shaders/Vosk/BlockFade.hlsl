// Blocks fading out after a group break: one point per block, grown by the geometry stage into a cube whose six
// faces show the block's atlas tiles, shrinking to nothing over half a second from its start time.

#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

[[vk::push_constant]] cbuffer FadeFrame : register(b0)
{
    float4 g_eye;
    float4x4 g_viewProjection;
    float4 g_time;  // x: the running time
};

Texture2D g_blocksAlbedo : register(t0);
Texture2D g_blocksEmissive : register(t1);
SamplerState g_sampler : register(s0);

static const float kFadeSeconds = 0.5;

struct FadeVertex
{
    float2 tileSize : TEXCOORD0;
    float3 centre : INSTPOS;
    float2 tile0 : INSTUVADJ0;
    float2 tile1 : INSTUVADJ1;
    float2 tile2 : INSTUVADJ2;
    float2 tile3 : INSTUVADJ3;
    float2 tile4 : INSTUVADJ4;
    float2 tile5 : INSTUVADJ5;
    float start : INSTTIME;
};

struct FadePoint
{
    float2 tileSize : TEXCOORD0;
    float3 centre : TEXCOORD1;
    float2 tiles[6] : TEXCOORD2;
    float start : TEXCOORD8;
};

struct FadePixel
{
    float4 position : SV_Position;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
};

FadePoint VShader(FadeVertex input)
{
    FadePoint output;
    output.tileSize = input.tileSize;
    output.centre = input.centre;
    output.tiles[0] = input.tile0;
    output.tiles[1] = input.tile1;
    output.tiles[2] = input.tile2;
    output.tiles[3] = input.tile3;
    output.tiles[4] = input.tile4;
    output.tiles[5] = input.tile5;
    output.start = input.start;
    return output;
}

// Per face in the order -X, +X, -Y, +Y, -Z, +Z: the outward normal and the face's right and up as seen from
// outside, so each strip turns counter-clockwise on screen.
static const float3 kNormals[6] = {float3(-1, 0, 0), float3(1, 0, 0), float3(0, -1, 0), float3(0, 1, 0),
                                   float3(0, 0, -1), float3(0, 0, 1)};
static const float3 kRights[6] = {float3(0, 0, -1), float3(0, 0, 1), float3(1, 0, 0), float3(1, 0, 0),
                                  float3(1, 0, 0), float3(-1, 0, 0)};
static const float3 kUps[6] = {float3(0, 1, 0), float3(0, 1, 0), float3(0, 0, -1), float3(0, 0, 1),
                               float3(0, 1, 0), float3(0, 1, 0)};

[maxvertexcount(24)]
void GShader(point FadePoint input[1], inout TriangleStream<FadePixel> stream)
{
    const float size = saturate(1.0 - (g_time.x - input[0].start) / kFadeSeconds) * 0.5;
    if (size <= 0.0)
    {
        return;
    }
    const float3 centre = input[0].centre - g_eye.xyz;
    for (int face = 0; face < 6; ++face)
    {
        for (int corner = 0; corner < 4; ++corner)
        {
            const float2 side = float2(corner & 1, corner >> 1);
            const float3 offset = kNormals[face] + kRights[face] * (side.x * 2.0 - 1.0) + kUps[face] * (side.y * 2.0 - 1.0);
            FadePixel output;
            output.position = mul(float4(centre + offset * size, 1.0), g_viewProjection);
            output.normal = kNormals[face];
            output.uv = input[0].tiles[face] + input[0].tileSize * float2(side.x, 1.0 - side.y);
            stream.Append(output);
        }
        stream.RestartStrip();
    }
}

GBufferOutput PShader(FadePixel input)
{
    const float4 tile = g_blocksAlbedo.Sample(g_sampler, input.uv);
    clip(tile.a - 0.5);
    const float3 emissive = g_blocksEmissive.Sample(g_sampler, input.uv).rgb;
    return MakeGBuffer(tile.rgb, emissive, 1.0, input.normal);
}
