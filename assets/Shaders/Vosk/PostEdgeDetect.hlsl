// The edge pass (see Edges.hlsli) at the pass's texel size; with USE_FOG the edges fade into the fog.

#include "../Resources/Shaders/FullScreen.hlsli"
#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

cbuffer EdgeFrame : register(b0)
{
    float2 g_texel;
    float2 g_depthRatio;  // far / near, 1 - far / near
    float4 g_viewRays[3];
    float4 g_fog;
};

Texture2D<uint> g_normalXY : register(t0);
Texture2D<float> g_depth : register(t1);
Texture2D<uint> g_normalZW : register(t2);
SamplerState g_sampler : register(s0);

#include "../Resources/Shaders/Vosk/GBufferTexels.hlsli"

#include "../Resources/Shaders/Vosk/Edges.hlsli"

struct EdgeVertex
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float3 viewRay : TEXCOORD1;
};

EdgeVertex VShader(uint id : SV_VertexID)
{
    const FullScreenVertex corner = FullScreenCorner(id);
    EdgeVertex output;
    output.position = corner.position;
    output.uv = corner.uv;
    output.viewRay = g_viewRays[min(id, 2u)].xyz;
    return output;
}

float PShader(EdgeVertex input) : SV_Target
{
#ifdef USE_FOG
    return EdgeShade(input.uv, g_texel, g_depthRatio, input.viewRay, g_fog, true);
#else
    return EdgeShade(input.uv, g_texel, g_depthRatio, input.viewRay, g_fog, false);
#endif
}
