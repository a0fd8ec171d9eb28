// The corrupted-source creature: its body drawn into the G-buffer, bright in the colour's tint, dissolving pixel by
// pixel through the dissolve cube map as its opacity (the colour's alpha) falls.

#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

cbuffer LostDraw : register(b0)
{
    float4x4 g_world;
    float4x4 g_viewProjection;
    float4 g_eye;
};

[[vk::push_constant]] cbuffer LostColour : register(b1)
{
    float4 g_colour;
};

TextureCube g_dissolve : register(t0);
SamplerState g_sampler : register(s0);

struct LostVertex
{
    float3 position : POSITION;
    float3 normal : NORMAL;
};

struct LostPixel
{
    float4 position : SV_Position;
    float3 normal : NORMAL;
    float3 local : TEXCOORD0;
};

LostPixel VShader(LostVertex input)
{
    LostPixel output;
    const float4 world = mul(float4(input.position, 1.0), g_world);
    output.position = mul(float4(world.xyz - g_eye.xyz, 1.0), g_viewProjection);
    output.normal = mul(float4(input.normal, 0.0), g_world).xyz;
    output.local = input.position;
    return output;
}

GBufferOutput PShader(LostPixel input)
{
    const float dissolve = g_dissolve.Sample(g_sampler, input.local).r;
    clip(g_colour.a - dissolve);
    const float3 body = float3(0.08, 0.02, 0.1);
    return MakeGBuffer(body, body * g_colour.rgb, 1.0, input.normal);
}
