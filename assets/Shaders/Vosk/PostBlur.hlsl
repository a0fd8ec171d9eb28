// A separable Gaussian blur of standard deviation SIGMA texels, horizontal (HBLUR) or vertical (VBLUR), in steps of
// the target's texel (scale × the reciprocal viewport size).
// The bloom's small levels merge a step into their horizontal blur. With DOWN the blurred picture is the down-sample
// of PostDownSample.hlsl over the texture (the level above), never stored: each of its texels is made where the
// blur reads it. With COMBINE it is the texture (the level) plus the second texture (the level below) read through
// the filtering sampler and weighted, as the bloom's combine adds them. Both read their picture as the filtering
// sampler reads a stored one: the two texels around each tap on the axis, weighted by where it falls between them.

#include "../Resources/Shaders/FullScreen.hlsli"

[[vk::push_constant]] cbuffer BlurStep : register(b0)
{
    float2 g_texel;
#if defined(DOWN)
    float2 g_levelSize;  // the size in texels of the down-sample's picture, the target's
#elif defined(COMBINE)
    float g_weight;      // of the level below
#endif
};

Texture2D g_picture : register(t0);
#ifdef COMBINE
Texture2D g_below : register(t1);
#endif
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

#if defined(DOWN) || defined(COMBINE)
// One texel of the picture the blur reads; a texel past the edge is the edge's own.
float4 Texel(float2 texel, float2 size)
{
    const float2 uv = (clamp(texel, 0.0, size - 1.0) + 0.5) / size;
#ifdef DOWN
    const float2 reach = g_texel * (0.25 - CENTER_BIAS * 0.25);
    float4 sum = g_picture.SampleLevel(g_sampler, uv + float2(-reach.x, -reach.y), 0);
    sum += g_picture.SampleLevel(g_sampler, uv + float2(reach.x, -reach.y), 0);
    sum += g_picture.SampleLevel(g_sampler, uv + float2(-reach.x, reach.y), 0);
    sum += g_picture.SampleLevel(g_sampler, uv + float2(reach.x, reach.y), 0);
    return sum * 0.25;
#else
    return g_picture.SampleLevel(g_sampler, uv, 0) + g_below.SampleLevel(g_sampler, uv, 0) * g_weight;
#endif
}

// The picture at uv as the filtering sampler reads it, for a place on the pixel's own row or column across the axis.
float4 Read(float2 uv)
{
#ifdef DOWN
    const float2 size = g_levelSize;
#else
    uint width, height;
    g_picture.GetDimensions(width, height);
    const float2 size = float2(width, height);
#endif
    const float2 place = uv * size - 0.5;
    const float2 below = floor(place);
    const float2 first = lerp(round(place), below, kAxis);
    const float fraction = dot(place - below, kAxis);
    return lerp(Texel(first, size), Texel(first + kAxis, size), fraction);
}
#else
float4 Read(float2 uv)
{
    return g_picture.SampleLevel(g_sampler, uv, 0);
}
#endif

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
        sum += Read(input.uv + kAxis * g_texel * offset) * (a + b);
        total += a + b;
    }
    return sum / total;
}
