// Fast approximate anti-aliasing over the tone-mapped picture. Where the luma's local contrast is high, the pixel
// finds the direction of the edge through it, walks along the edge both ways to its ends (FXAA_QUALITY__PRESET
// sets how far: presets 20, 24, 28 and 39 take 4, 6, 8 and 12 steps), and samples the picture moved across the edge
// by how far the pixel lies from the edge's nearer end; thin features also blend with their neighbourhood. The
// luma is the alpha the tone map stored, or the green channel with FXAA_GREEN_AS_LUMA; then alpha is how much of
// the pixel the picture covers, and it moves with the colour, so an item preview keeps a soft, see-through edge.

#include "../Resources/Shaders/FullScreen.hlsli"

// Read by the vertex stage alone, which hands it on to the pixels (see FullScreenVertex).
[[vk::push_constant]] cbuffer AntiAliasFrame : register(b0)
{
    float2 c_texel;
};

Texture2D g_picture : register(t0);
SamplerState g_sampler : register(s0);

#if FXAA_QUALITY__PRESET >= 39
static const int kSearchSteps = 12;
#elif FXAA_QUALITY__PRESET >= 28
static const int kSearchSteps = 8;
#elif FXAA_QUALITY__PRESET >= 24
static const int kSearchSteps = 6;
#else
static const int kSearchSteps = 4;
#endif

static const float kEdgeThreshold = 0.125;
static const float kEdgeThresholdMin = 0.0312;
static const float kSubpixel = 0.75;

float Luma(float4 colour)
{
#if defined(FXAA_GREEN_AS_LUMA) && FXAA_GREEN_AS_LUMA
    return colour.g;
#else
    return colour.a;
#endif
}

// The result's alpha: the picture's coverage where alpha is not the luma, else opaque.
float Coverage(float4 colour)
{
#if defined(FXAA_GREEN_AS_LUMA) && FXAA_GREEN_AS_LUMA
    return colour.a;
#else
    return 1.0;
#endif
}

float LumaAt(float2 uv)
{
    return Luma(g_picture.SampleLevel(g_sampler, uv, 0));
}

// The luma of a neighbouring texel, read exactly.
float LumaNear(int2 pixel, int2 offset)
{
    return Luma(g_picture.Load(int3(pixel + offset, 0)));
}

// How far the search's step-th move goes, in pixels.
float SearchStride(int step)
{
    return step < 3 ? 1.0 : 2.0;
}

struct AntiAliasVertex
{
    FullScreenVertex corner;
    nointerpolation float2 texel : TEXCOORD1;
};

AntiAliasVertex VShader(uint id : SV_VertexID)
{
    AntiAliasVertex output;
    output.corner = FullScreenCorner(id);
    output.texel = c_texel;
    return output;
}

// The edge search; texel: one over the picture's size. Every pixel works out the edge's direction and its first
// steps, and only a pixel whose neighbourhood has the contrast of an edge (edge) walks on along it; the caller keeps
// the result of those alone. On the software rasteriser the work inside a loop that no pixel of a group enters
// runs under the group's mask when it does run, which cost more than the pixels off the edges that it spared; the
// walks are such loops, and those off the edges end before their first step.
float4 Smooth(int2 pixel, float2 uv, float2 texel, float4 centre, float m, float n, float s, float e, float w,
              float contrast, bool edge)
{
    const float nw = LumaNear(pixel, int2(-1, -1));
    const float ne = LumaNear(pixel, int2(1, -1));
    const float sw = LumaNear(pixel, int2(-1, 1));
    const float se = LumaNear(pixel, int2(1, 1));

    // A horizontal edge changes most from north to south.
    const float horizontalChange = abs(n + s - 2.0 * m) * 2.0 + abs(ne + se - 2.0 * e) + abs(nw + sw - 2.0 * w);
    const float verticalChange = abs(e + w - 2.0 * m) * 2.0 + abs(ne + nw - 2.0 * n) + abs(se + sw - 2.0 * s);
    const bool horizontal = horizontalChange >= verticalChange;
    const float before = horizontal ? n : w;
    const float after = horizontal ? s : e;
    const bool steeperBefore = abs(before - m) >= abs(after - m);
    const float across = (horizontal ? texel.y : texel.x) * (steeperBefore ? -1.0 : 1.0);
    const float edgeLuma = 0.5 * (m + (steeperBefore ? before : after));
    const float gradient = 0.25 * max(abs(before - m), abs(after - m));

    // Walk along the edge, half a pixel across it, until the luma leaves the edge's, each way on its own: a walk
    // ends as soon as its end is found for every pixel of the group, where walking both ways in one loop would read
    // both ways as long as either goes on.
    const float2 along = horizontal ? float2(texel.x, 0.0) : float2(0.0, texel.y);
    const float2 onEdge = uv + (horizontal ? float2(0.0, across * 0.5) : float2(across * 0.5, 0.0));
    float2 end1 = onEdge - along;
    float2 end2 = onEdge + along;
    float delta1 = LumaAt(end1) - edgeLuma;
    float delta2 = LumaAt(end2) - edgeLuma;
    bool done1 = !edge || abs(delta1) >= gradient;
    bool done2 = !edge || abs(delta2) >= gradient;
    [loop]
    for (int i = 1; i < kSearchSteps && !done1; ++i)
    {
        end1 -= along * SearchStride(i);
        delta1 = LumaAt(end1) - edgeLuma;
        done1 = abs(delta1) >= gradient;
    }
    [loop]
    for (int j = 1; j < kSearchSteps && !done2; ++j)
    {
        end2 += along * SearchStride(j);
        delta2 = LumaAt(end2) - edgeLuma;
        done2 = abs(delta2) >= gradient;
    }
    const float distance1 = horizontal ? uv.x - end1.x : uv.y - end1.y;
    const float distance2 = horizontal ? end2.x - uv.x : end2.y - uv.y;
    const bool nearer1 = distance1 < distance2;
    const float nearest = min(distance1, distance2);
    const bool centreBelow = m < edgeLuma;
    const bool endAgrees = ((nearer1 ? delta1 : delta2) < 0.0) != centreBelow;
    float offset = endAgrees ? 0.5 - nearest / (distance1 + distance2) : 0.0;

    // Thin features: blend by how far the pixel differs from its neighbourhood.
    const float average = (2.0 * (n + s + e + w) + nw + ne + sw + se) / 12.0;
    const float blend = smoothstep(0.0, 1.0, saturate(abs(average - m) / contrast));
    offset = max(offset, blend * blend * kSubpixel);

    const float2 moved = uv + (horizontal ? float2(0.0, offset * across) : float2(offset * across, 0.0));
    const float4 sampled = g_picture.SampleLevel(g_sampler, moved, 0);
    return float4(sampled.rgb, Coverage(sampled));
}

float4 PShader(AntiAliasVertex input) : SV_Target
{
    const float2 uv = (floor(input.corner.position.xy) + 0.5) * input.texel;
    const int2 pixel = int2(input.corner.position.xy);
    const float4 centre = g_picture.Load(int3(pixel, 0));
    const float m = Luma(centre);
    const float n = LumaNear(pixel, int2(0, -1));
    const float s = LumaNear(pixel, int2(0, 1));
    const float e = LumaNear(pixel, int2(1, 0));
    const float w = LumaNear(pixel, int2(-1, 0));
    const float highest = max(m, max(max(n, s), max(e, w)));
    const float lowest = min(m, min(min(n, s), min(e, w)));
    const float contrast = highest - lowest;
    const bool edge = contrast >= max(kEdgeThresholdMin, highest * kEdgeThreshold);
    const float4 smoothed = Smooth(pixel, uv, input.texel, centre, m, n, s, e, w, contrast, edge);
    const float4 result = edge ? smoothed : float4(centre.rgb, Coverage(centre));
    return result;
}
