// The bloom's two pictures: the bright pass keeps what shines above 1 (the glow alone); APPLY adds a blurred level
// to the target it is drawn into (the pipeline blends additively), weighted by its combine weight.

#include "../Resources/Shaders/FullScreen.hlsli"

#ifdef APPLY
[[vk::push_constant]] cbuffer CombineWeight : register(b0)
{
    float4 g_weight;  // x
};
#endif

Texture2D g_picture : register(t0);
SamplerState g_sampler : register(s0);

static const float kThreshold = 1.0;

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

float4 PShader(FullScreenVertex input) : SV_Target
{
    const float4 colour = g_picture.SampleLevel(g_sampler, input.uv, 0);
#ifdef APPLY
    return float4(colour.rgb * g_weight.x, 0.0);
#else
    return float4(max(colour.rgb - kThreshold, 0.0), 0.0);
#endif
}
