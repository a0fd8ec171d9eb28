// Text glyphs, one instance per glyph: the glyph's cell in the font atlas (uv' = adjust.xy + uv * adjust.zw), its
// colour and its placement. 2-D text is placed in pixels by a 2 x 3 matrix (float4 + float2, as sprites are); 3-D
// text (TEXT3D) by a 4 x 4 world matrix given as four rows, then the frame's view-projection. The atlas holds
// coverage in its red channel.

#ifdef TEXT3D
// 160 bytes of root constants for the vertex stage.
cbuffer TextFrame : register(b0)
{
    float4x4 g_viewProjection;
    float4 g_eye;
    float4 g_framePad[5];
};
#else
cbuffer TextFrame : register(b0)
{
    float4 g_targetSize;  // width, height in pixels, then 1 / width, 1 / height
    float4 g_framePad[15];
};
#endif

cbuffer TextStyle : register(b1)
{
    float4 g_styleColour;  // multiplies every glyph's colour
    float4 g_stylePad[15];
};

Texture2D g_atlas : register(t0);
SamplerState g_sampler : register(s0);

struct GlyphVertex
{
    float2 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 uvAdjust : INSTUVADJ;
    float4 colour : INSTCOLOR;
    float4 matrix0 : INSTMATRIX0;
#ifdef TEXT3D
    float4 matrix1 : INSTMATRIX1;
    float4 matrix2 : INSTMATRIX2;
    float4 matrix3 : INSTMATRIX3;
#else
    float2 matrix1 : INSTMATRIX1;
#endif
};

struct GlyphPixel
{
    float4 position : SV_Position;
    float4 colour : COLOR0;
    float2 uv : TEXCOORD0;
};

GlyphPixel VShader(GlyphVertex input)
{
    GlyphPixel output;
#ifdef TEXT3D
    const float4 local = float4(input.position, 0.0, 1.0);
    const float4 world = float4(dot(input.matrix0, local), dot(input.matrix1, local), dot(input.matrix2, local),
                                dot(input.matrix3, local));
    output.position = mul(g_viewProjection, float4(world.xyz / world.w - g_eye.xyz, 1.0));
#else
    const float4 m0 = input.matrix0;
    const float2 m1 = input.matrix1;
    const float2 pixel = float2(m0.x * input.position.x + m0.y * input.position.y + m0.z,
                                m0.w * input.position.x + m1.x * input.position.y + m1.y);
    output.position = float4(pixel.x * g_targetSize.z * 2.0 - 1.0, 1.0 - pixel.y * g_targetSize.w * 2.0, 0.0, 1.0);
#endif
    output.colour = input.colour * g_styleColour;
    output.uv = input.uvAdjust.xy + input.uv * input.uvAdjust.zw;
    return output;
}

float4 PShader(GlyphPixel input) : SV_Target
{
    const float coverage = g_atlas.Sample(g_sampler, input.uv).r;
    return float4(input.colour.rgb, input.colour.a * coverage);
}
