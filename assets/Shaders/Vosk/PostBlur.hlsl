// A separable Gaussian blur of standard deviation SIGMA texels, horizontal (HBLUR) or vertical (VBLUR), in steps of
// the target's texel (scale × the reciprocal viewport size).

#include "../Resources/Shaders/FullScreen.hlsli"

[[vk::push_constant]] cbuffer BlurStep : register(b0)
{
    float2 g_texel;
};

Texture2D g_picture : register(t0);
SamplerState g_sampler : register(s0);

#ifdef HBLUR
static const float2 kAxis = float2(1.0, 0.0);
#else
static const float2 kAxis = float2(0.0, 1.0);
#endif
static const int kRadius = 2 * SIGMA;

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

float4 PShader(FullScreenVertex input) : SV_Target
{
    const float spread = 2.0 * float(SIGMA) * float(SIGMA);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    float total = 0.0;
    // Two taps at a time, placed between texels so the filtering sampler adds their pair.
    [unroll]
    for (int i = -kRadius; i <= kRadius; i += 2)
    {
        const float a = exp(-float(i * i) / spread);
        const float b = exp(-float((i + 1) * (i + 1)) / spread);
        const float offset = float(i) + b / (a + b);
        sum += g_picture.SampleLevel(g_sampler, input.uv + kAxis * g_texel * offset, 0) * (a + b);
        total += a + b;
    }
    return sum / total;
}
