// Cracks on the block being struck. PASS 0 draws the back faces of a cube around the block; each pixel rebuilds the
// scene point it sees from the depth buffer and, when that point lies on the block's surface, reads the crack cube
// map in the point's direction from the block's centre: cracks whose value the break progress has passed show,
// written additively into the R8 crack target that the lighting darkens by. PASS 1 does the same from the front
// with the cube's normals; PASS 2 copies the crack target over a picture.

#if PASS == 2

#include "../Resources/Shaders/FullScreen.hlsli"

Texture2D g_picture : register(t0);
Texture2D<float> g_cracks : register(t1);

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

float4 PShader(FullScreenVertex input) : SV_Target
{
    const int3 pixel = int3(int2(input.position.xy), 0);
    return g_picture.Load(pixel) * (1.0 - g_cracks.Load(pixel));
}

#else

#include "../Resources/Shaders/Vosk/ScreenRay.hlsli"

cbuffer BreakDraw : register(b0)
{
    float4x4 g_viewProjection;
    float4x4 g_rayMatrix;
    float3 g_centre;  // relative to the eye
    float g_progress;
    float3 g_extent;
    float g_breakPad;
};

cbuffer BreakFrame : register(b1)
{
    float2 g_texelSize;
};

Texture2D<float> g_depth : register(t0);
Texture2D<uint> g_normalXY : register(t1);
TextureCube g_cracks : register(t2);
Texture2D<uint> g_normalZW : register(t3);
SamplerState g_sampler : register(s0);

#include "../Resources/Shaders/Vosk/GBufferTexels.hlsli"

struct BreakVertex
{
    float3 position : POSITION;
#if PASS == 1
    float3 normal : NORMAL;
#endif
};

struct BreakPixel
{
    float4 position : SV_Position;
};

BreakPixel VShader(BreakVertex input)
{
    BreakPixel output;
    // A hair larger than the block, so its faces never hide the surface they mark.
    float3 corner = input.position * g_extent * 1.02;
#if PASS == 1
    corner += input.normal * 0.001;
#endif
    output.position = mul(float4(g_centre + corner, 1.0), g_viewProjection);
    return output;
}

float PShader(BreakPixel input) : SV_Target
{
    const int3 pixel = int3(int2(input.position.xy), 0);
    const float3 surface = EyeRelativePoint(g_rayMatrix, input.position.xy * g_texelSize, g_depth.Load(pixel));
    const float3 local = (surface - g_centre) / max(g_extent, 1e-4);
    // Only points on the block's own surface (within a thin shell of its box) crack.
    const float3 outside = abs(local) - 0.5;
    if (max(outside.x, max(outside.y, outside.z)) > 0.01 || max(outside.x, max(outside.y, outside.z)) < -0.02)
    {
        return 0.0;
    }
    const float3 normal = GBufferNormal(pixel.xy);
    const float facing = saturate(dot(normal, normalize(local)) * 4.0);
    const float crack = g_cracks.Sample(g_sampler, local).r;
    return crack < g_progress ? facing * (1.0 - crack / max(g_progress, 1e-4)) : 0.0;
}

#endif
