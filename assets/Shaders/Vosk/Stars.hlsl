// The star field: small quads 2.5 units around the eye. A star shows when the night is deep enough for its own
// cutoff, and fades near signal sources, whose glow drowns the faint ones.

#include "../Resources/Shaders/Vosk/Sky.hlsli"

[[vk::push_constant]] cbuffer StarsDraw : register(b0)
{
    float4x4 g_worldViewProjection;
};

cbuffer StarsLight : register(b1)
{
    float2 g_light;  // source proximity, night factor
};

Texture2D g_star : register(t0);
SamplerState g_sampler : register(s0);

struct StarVertex
{
    float3 position : POSITION;
    float2 uv : TEXCOORD0;
    float cutoff : CUTOFF;
};

struct StarPixel
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    nointerpolation float cutoff : TEXCOORD1;
};

StarPixel VShader(StarVertex input)
{
    StarPixel output;
    output.position = mul(float4(input.position, 1.0), g_worldViewProjection);
    output.uv = input.uv;
    output.cutoff = input.cutoff;
    return output;
}

float4 PShader(StarPixel input) : SV_Target
{
    const float4 star = g_star.Sample(g_sampler, input.uv);
    const float visible = saturate((g_light.y - input.cutoff) * 4.0) * (1.0 - 0.75 * g_light.x);
    return float4(star.rgb, star.a * visible);
}
