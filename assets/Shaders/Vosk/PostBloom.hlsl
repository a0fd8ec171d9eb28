// The bloom's two pictures: the bright pass keeps what shines above 1 (the glow alone); APPLY adds a blurred level
// to the target it is drawn into (the pipeline blends additively), weighted by its combine weight.
// DOWN is the bright pass and the pyramid's first LEVELS down-samples in one (level 1 from the bright pass, with 2
// level 2 from level 1, each the down-sample of PostDownSample.hlsl): neither the bright picture nor, with 2, level 1
// is stored; each texel of theirs is made where the taps after it read it, and the reads are weighted as the
// filtering sampler weights them.

#include "../Resources/Shaders/FullScreen.hlsli"

#ifdef APPLY
[[vk::push_constant]] cbuffer CombineWeight : register(b0)
{
    float4 g_weight;  // x
};
#endif
#ifdef DOWN
[[vk::push_constant]] cbuffer BrightDownSample : register(b0)
{
    float2 g_level1Texel;  // the two down-samples' steps, as each steps over its own picture
    float2 g_level2Texel;
    float2 g_level1Size;   // the sizes in texels of level 1 and of the bright picture
    float2 g_brightSize;
};
#endif

Texture2D g_picture : register(t0);
SamplerState g_sampler : register(s0);

static const float kThreshold = 1.0;

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

float3 Bright(float2 uv)
{
    return max(g_picture.SampleLevel(g_sampler, uv, 0).rgb - kThreshold, 0.0);
}

#ifdef DOWN
// On one axis (the other is alike, so the weights of the two multiply): how much each texel of the bright picture
// counts in the pixel, in slots from the first texel any read reaches. A down-sample takes two taps a reach either
// side of its pixel, each the two texels around it weighted by where it falls between them (a texel past the edge
// is the edge's own); with two levels each level-1 texel so read is itself such a down-sample of the bright picture.
// Each reach is under half a texel of the picture it reads for every window of the game's sizes, so one level
// reaches at most three bright texels (SLOTS 3), and two levels at most three level-1 texels and five bright ones
// where the bright picture has level 1's size (SLOTS 5), seven where it has twice that (SLOTS 7). Every slot is read
// whatever its weight: the software renderer runs both sides of a branch, so the slots are as few as the sizes
// allow.
static const int kSlots = SLOTS;

struct AxisWeights
{
    float first;  // the bright texel of slot 0
    float slots[kSlots];
};

// The two taps of one down-sample about centre, into the slots from first, each counting weight.
void AddTaps(inout AxisWeights result, float centre, float reach, float size, float weight)
{
    [unroll]
    for (int side = -1; side <= 1; side += 2)
    {
        const float place = (centre + float(side) * reach) * size - 0.5;
        const float below = floor(place);
        const float fraction = place - below;
        const float slot = below - result.first;
        [unroll]
        for (int s = 0; s < kSlots; ++s)
        {
            result.slots[s] += 0.5 * weight *
                               ((float(s) == slot ? 1.0 - fraction : 0.0) + (float(s) == slot + 1.0 ? fraction : 0.0));
        }
    }
}

AxisWeights Weigh(float position, float level2Reach, float level1Size, float level1Reach, float brightSize)
{
    AxisWeights result;
    [unroll]
    for (int slot = 0; slot < kSlots; ++slot)
    {
        result.slots[slot] = 0.0;
    }
#if LEVELS == 2
    const float firstLevel1 = clamp(floor((position - level2Reach) * level1Size - 0.5), 0.0, level1Size - 1.0);
    result.first = floor(((firstLevel1 + 0.5) / level1Size - level1Reach) * brightSize - 0.5);
    [unroll]
    for (int side = -1; side <= 1; side += 2)
    {
        const float level1 = (position + float(side) * level2Reach) * level1Size - 0.5;
        const float below = floor(level1);
        const float fraction = level1 - below;
        [unroll]
        for (int step = 0; step < 2; ++step)
        {
            const float centre = (clamp(below + float(step), 0.0, level1Size - 1.0) + 0.5) / level1Size;
            AddTaps(result, centre, level1Reach, brightSize, 0.5 * (step == 0 ? 1.0 - fraction : fraction));
        }
    }
#else
    result.first = floor((position - level1Reach) * brightSize - 0.5);
    AddTaps(result, position, level1Reach, brightSize, 1.0);
#endif
    return result;
}
#endif

float4 PShader(FullScreenVertex input) : SV_Target
{
#if defined(DOWN)
    const float2 level1Reach = g_level1Texel * (0.25 - CENTER_BIAS * 0.25);
    const float2 level2Reach = g_level2Texel * (0.25 - CENTER_BIAS * 0.25);
    const AxisWeights across = Weigh(input.uv.x, level2Reach.x, g_level1Size.x, level1Reach.x, g_brightSize.x);
    const AxisWeights down = Weigh(input.uv.y, level2Reach.y, g_level1Size.y, level1Reach.y, g_brightSize.y);
    float3 sum = float3(0.0, 0.0, 0.0);
    [unroll]
    for (int y = 0; y < kSlots; ++y)
    {
        float3 row = float3(0.0, 0.0, 0.0);
        // The sampler reads a texel past the edge as the edge's own.
        const float texelY = clamp(down.first + float(y), 0.0, g_brightSize.y - 1.0);
        [unroll]
        for (int x = 0; x < kSlots; ++x)
        {
            const float texelX = clamp(across.first + float(x), 0.0, g_brightSize.x - 1.0);
            row += across.slots[x] * Bright((float2(texelX, texelY) + 0.5) / g_brightSize);
        }
        sum += down.slots[y] * row;
    }
    return float4(sum, 0.0);
#else
    const float4 colour = g_picture.SampleLevel(g_sampler, input.uv, 0);
#ifdef APPLY
    return float4(colour.rgb * g_weight.x, 0.0);
#else
    return float4(Bright(input.uv), 0.0);
#endif
#endif
}
