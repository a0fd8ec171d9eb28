// Liquid meshes: the water texture scrolled along each face's flow vector with the running time. CUTOUT draws the
// surface seen from below (the pipeline culls front faces) and keeps only the texture's opaque texels.

#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

[[vk::push_constant]] cbuffer LiquidFrame : register(b0)
{
    float4 g_eye;
    float4x4 g_viewProjection;
};

cbuffer LiquidTime : register(b1)
{
    float g_time;
};

Texture2D g_waterAlbedo : register(t0);
Texture2D g_waterEmissive : register(t1);
SamplerState g_sampler : register(s0);

static const float kFlowSpeed = 0.5;

struct LiquidVertex
{
    float3 position : POSITION;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
    float2 flow : TEXCOORD1;
    uint light : LIGHTMAP;
};

struct LiquidPixel
{
    float4 position : SV_Position;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
    nointerpolation float skyLight : TEXCOORD1;
};

LiquidPixel VShader(LiquidVertex input)
{
    LiquidPixel output;
    output.position = mul(float4(input.position - g_eye.xyz, 1.0), g_viewProjection);
    output.normal = input.normal;
    output.uv = input.uv - input.flow * (g_time * kFlowSpeed);
    output.skyLight = input.light != 0 ? 1.0 : 0.0;
    return output;
}

GBufferOutput PShader(LiquidPixel input)
{
    const float4 water = g_waterAlbedo.Sample(g_sampler, input.uv);
#ifdef CUTOUT
    clip(water.a - 0.5);
#endif
    const float3 glow = g_waterEmissive.Sample(g_sampler, input.uv).rgb;
    return MakeGBuffer(water.rgb, glow, input.skyLight, input.normal);
}
