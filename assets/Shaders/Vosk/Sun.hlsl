// The sun billboard: its texture tinted by the colour, as bright as the colour's alpha (the day factor).

#include "../Resources/Shaders/Vosk/Sky.hlsli"

[[vk::push_constant]] cbuffer SunDraw : register(b0)
{
    float4x4 g_worldViewProjection;
};

cbuffer SunColour : register(b1)
{
    float4 g_colour;
};

Texture2D g_disc : register(t0);
SamplerState g_sampler : register(s0);

SkyPixel VShader(SkyVertex input)
{
    SkyPixel output;
    output.position = mul(float4(input.position, 1.0), g_worldViewProjection);
    output.uv = input.uv;
    return output;
}

float4 PShader(SkyPixel input) : SV_Target
{
    const float4 disc = g_disc.Sample(g_sampler, input.uv);
    // The sun outshines the sky: its light is given twice its texture's strength.
    return float4(disc.rgb * g_colour.rgb, disc.a * g_colour.a * 2.0);
}
