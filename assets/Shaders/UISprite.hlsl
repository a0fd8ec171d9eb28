// Interface sprites. A unit quad is placed by a 2 x 3 transform in row-vector form, (x, y) -> (x a + y c, x b + y d)
// in units of 10 pixels, then translated by (tx, ty) pixels, with the origin at the viewport's centre and y up; the
// screen scale turns pixels into clip space. INSTANCED takes transform and colour per instance, otherwise from the
// sprite constants. TEXTURED samples the texture at the corner's coordinate adjusted by (u, v, width, height).
// ALPHA_CLIP drops texels below the threshold, so a write-stencil frame marks only its opaque shape.

cbuffer SpriteFrame : register(b0)
{
    float4 g_frame;          // screen scale x, y; pixels per unit; alpha-clip threshold
    float4 g_textureAdjust;  // single textured sprites: u, v, width, height
    float4 g_framePad[14];
};

#ifndef INSTANCED
[[vk::push_constant]] cbuffer SpriteConstants : register(b1)
{
    float4 g_transform;    // a, b, c, d
    float4 g_translation;  // tx, ty, reserved
    float4 g_colour;
};
#endif

#ifdef TEXTURED
Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);
#endif

struct SpriteVertex
{
    float2 position : POSITION;
#ifdef TEXTURED
    float2 uv : TEXCOORD0;
#endif
#ifdef INSTANCED
    float4 transform : INSTMATRIX0;
    float2 translation : INSTMATRIX1;
    float4 colour : INSTCOLOR;
#ifdef TEXTURED
    float4 uvAdjust : INSTUVADJ;
#endif
#endif
};

struct SpritePixel
{
    float4 position : SV_Position;
    float4 colour : COLOR0;
    float2 uv : TEXCOORD0;
};

SpritePixel VShader(SpriteVertex input)
{
#ifdef INSTANCED
    const float4 m = input.transform;
    const float2 t = input.translation;
    const float4 colour = input.colour;
#else
    const float4 m = g_transform;
    const float2 t = g_translation.xy;
    const float4 colour = g_colour;
#endif
    const float2 p = input.position;
    const float2 pixel = float2(p.x * m.x + p.y * m.z, p.x * m.y + p.y * m.w) * g_frame.z + t;
    SpritePixel output;
    output.position = float4(pixel * g_frame.xy, 0.0, 1.0);
    output.colour = colour;
    output.uv = float2(0.0, 0.0);
#ifdef TEXTURED
#ifdef INSTANCED
    const float4 adjust = input.uvAdjust;
#else
    const float4 adjust = g_textureAdjust;
#endif
    output.uv = adjust.xy + input.uv * adjust.zw;
#endif
    return output;
}

float4 PShader(SpritePixel input) : SV_Target
{
    float4 colour = input.colour;
#ifdef TEXTURED
    colour *= g_texture.Sample(g_sampler, input.uv);
#endif
#ifdef ALPHA_CLIP
    clip(colour.a - g_frame.w);
#endif
    return colour;
}
