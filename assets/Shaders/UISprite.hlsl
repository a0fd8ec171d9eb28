// Interface sprites. A unit quad (POSITION 0..1) is placed in pixels by a 2 x 3 matrix given as one float4 and one
// float2 (x' = m0.x x + m0.y y + m0.z, y' = m0.w x + m1.x y + m1.y) and tinted by a colour; INSTANCED takes matrix
// and colour per instance, otherwise from 48 bytes of root constants. TEXTURED samples the texture at the vertex's
// coordinate, adjusted per instance (uv' = adjust.xy + uv * adjust.zw).

cbuffer SpriteFrame : register(b0)
{
    float4 g_targetSize;  // width, height in pixels, then 1 / width, 1 / height
    float4 g_framePad[15];
};

#ifndef INSTANCED
[[vk::push_constant]] cbuffer SpriteConstants : register(b1)
{
    float4 g_matrix0;
    float2 g_matrix1;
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
    float4 matrix0 : INSTMATRIX0;
    float2 matrix1 : INSTMATRIX1;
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
    const float4 m0 = input.matrix0;
    const float2 m1 = input.matrix1;
    const float4 colour = input.colour;
#else
    const float4 m0 = g_matrix0;
    const float2 m1 = g_matrix1;
    const float4 colour = g_colour;
#endif
    const float2 pixel = float2(m0.x * input.position.x + m0.y * input.position.y + m0.z,
                                m0.w * input.position.x + m1.x * input.position.y + m1.y);
    SpritePixel output;
    output.position = float4(pixel.x * g_targetSize.z * 2.0 - 1.0, 1.0 - pixel.y * g_targetSize.w * 2.0, 0.0, 1.0);
    output.colour = colour;
    output.uv = float2(0.0, 0.0);
#ifdef TEXTURED
    output.uv = input.uv;
#ifdef INSTANCED
    output.uv = input.uvAdjust.xy + input.uv * input.uvAdjust.zw;
#endif
#endif
    return output;
}

float4 PShader(SpritePixel input) : SV_Target
{
    float4 colour = input.colour;
#ifdef TEXTURED
    colour *= g_texture.Sample(g_sampler, input.uv);
#endif
    return colour;
}
