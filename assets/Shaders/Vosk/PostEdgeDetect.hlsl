// Outlines where the surface turns or breaks: the normals and the view-space depth of the four neighbours at the
// pass's texel size are compared with the pixel's. The result is 1 away from edges and falls toward 0 on them;
// with USE_FOG the edges fade into the fog as the surfaces do.

#include "../Resources/Shaders/FullScreen.hlsli"
#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

cbuffer EdgeFrame : register(b0)
{
    float2 g_texel;
    float2 g_depthRatio;  // far / near, 1 - far / near
    float4 g_viewRays[3];
    float4 g_fog;
};

Texture2D g_normals : register(t0);
Texture2D<float> g_depth : register(t1);
SamplerState g_sampler : register(s0);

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

// The targets read here are the G-buffer's, larger than this pass when it is shrunk: a pass pixel reads the
// G-buffer texel under its centre, and its neighbours one pass texel away.
int2 SourceTexel(float2 uv)
{
    uint width;
    uint height;
    g_depth.GetDimensions(width, height);
    return int2(uv * float2(width, height));
}

float ViewDepth(int2 texel)
{
    return 1.0 / (g_depthRatio.x + g_depth.Load(int3(texel, 0)) * g_depthRatio.y);
}

float PShader(EdgeVertex input) : SV_Target
{
    const int2 centre = SourceTexel(input.uv);
    const float centreDepth = ViewDepth(centre);
    const float3 centreNormal = g_normals.Load(int3(centre, 0)).xyz;
    const float2 offsets[4] = {float2(g_texel.x, 0.0), float2(-g_texel.x, 0.0), float2(0.0, g_texel.y),
                               float2(0.0, -g_texel.y)};
    float depthEdge = 0.0;
    float normalEdge = 0.0;
    [unroll]
    for (int i = 0; i < 4; ++i)
    {
        const int2 texel = SourceTexel(input.uv + offsets[i]);
        depthEdge += abs(ViewDepth(texel) - centreDepth) / max(centreDepth, 1e-5);
        normalEdge += 1.0 - saturate(dot(g_normals.Load(int3(texel, 0)).xyz, centreNormal));
    }
    float edge = saturate(max(depthEdge * 4.0 - 0.2, 0.0) + normalEdge * 0.75);
#ifdef USE_FOG
    const float eyeDistance = length(input.viewRay * centreDepth);
    edge *= 1.0 - saturate((eyeDistance - g_fog.x) / max(g_fog.y - g_fog.x, 1e-3)) * g_fog.z;
#endif
    return 1.0 - edge * 0.6;
}
