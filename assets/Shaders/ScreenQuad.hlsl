// A quad over the whole target, alpha blended: a texture (TEXTURED), a colour (COLORED), or both multiplied.

#include "../Resources/Shaders/FullScreen.hlsli"

#ifdef COLORED
// 16 bytes of root constants.
[[vk::push_constant]] cbuffer QuadColour : register(b0)
{
    float4 g_colour;
};
#endif

#ifdef TEXTURED
Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);
#endif

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

float4 PShader(FullScreenVertex input) : SV_Target
{
    float4 colour = float4(1.0, 1.0, 1.0, 1.0);
#ifdef TEXTURED
    colour = g_texture.Sample(g_sampler, input.uv);
#endif
#ifdef COLORED
    colour *= g_colour;
#endif
    return colour;
}
