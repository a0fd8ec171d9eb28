// Text glyphs, one instance per glyph: its cell in the font atlas (uv' = adjust.xy + uv * adjust.zw), its colour
// and its placement. 2-D text is placed in pixels by a 2 x 3 transform in row-vector form, with the origin at the
// viewport's centre and y up; 3-D text (TEXT3D) by a 4 x 4 matrix in row-vector form in the object's space, then
// the object's world matrix, the eye and the view-projection. The atlas holds a distance field: 0.5 on the glyph's
// edge, rising inside. SOFT_EDGES fades the edge over the soft-edge pair; OUTLINE draws a band of the outline colour
// between the first outline pair and blends to the glyph colour over the second.

#ifdef TEXT3D
cbuffer TextFrame : register(b0)
{
    float4 g_eye;
    float4x4 g_world;
    float4x4 g_viewProjection;
    float4 g_colour;
};
#else
cbuffer TextFrame : register(b0)
{
    float4 g_screen;  // screen scale x, y; pixels per unit; unused
    float4 g_eye;
    float4x4 g_world;
    float4x4 g_viewProjection;
    float4 g_colour;
    float4 g_framePad[5];
};
#endif

// The groups in use, 32 bytes each, in the order outline, soft edges (or the plain threshold).
cbuffer TextStyle : register(b1)
{
#ifdef OUTLINE
    float4 g_outlineEdges;  // band start, band full, fill start, fill full
    float4 g_outlineColour;
#endif
#ifdef SOFT_EDGES
    float4 g_softEdges;  // fade start, fade end
#else
    float4 g_threshold;  // x: the edge
#endif
    float4 g_stylePad;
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
    const float2 p = input.position;
#ifdef TEXT3D
    const float4x4 glyph = float4x4(input.matrix0, input.matrix1, input.matrix2, input.matrix3);
    const float4 local = mul(float4(p, 0.0, 1.0), glyph);
    const float4 world = mul(float4(local.xyz, 1.0), g_world);
    output.position = mul(float4(world.xyz - g_eye.xyz, 1.0), g_viewProjection);
    output.colour = input.colour * g_colour;
#else
    const float4 m = input.matrix0;
    const float2 pixel = float2(p.x * m.x + p.y * m.z, p.x * m.y + p.y * m.w) + input.matrix1;
    output.position = float4(pixel * g_screen.xy, 0.0, 1.0);
    output.colour = input.colour;
#endif
    output.uv = input.uvAdjust.xy + input.uv * input.uvAdjust.zw;
    return output;
}

#ifdef SOFT_EDGES
// How much of the pixel lies inside the glyph. Text drawn smaller than the atlas spans several texels with one pixel:
// a single sample at the pixel's centre misses a stroke thinner than the pixel, which then vanishes or shows
// depending on where the glyph happens to fall. Four samples across the pixel, each with an edge no narrower than
// the field's change across a quarter of the pixel, keep such strokes by the share of the pixel they cover; text
// drawn at the atlas' size or larger sees four equal samples and the plain soft edge.
float Coverage(float2 uv)
{
    const float2 stepX = ddx(uv) * 0.25;
    const float2 stepY = ddy(uv) * 0.25;
    const float centre = (g_softEdges.x + g_softEdges.y) * 0.5;
    const float reach = fwidth(g_atlas.Sample(g_sampler, uv).r) * 0.25;
    const float low = min(g_softEdges.x, centre - reach);
    const float high = max(g_softEdges.y, centre + reach);
    float sum = 0.0;
    sum += smoothstep(low, high, g_atlas.Sample(g_sampler, uv - stepX - stepY).r);
    sum += smoothstep(low, high, g_atlas.Sample(g_sampler, uv + stepX - stepY).r);
    sum += smoothstep(low, high, g_atlas.Sample(g_sampler, uv - stepX + stepY).r);
    sum += smoothstep(low, high, g_atlas.Sample(g_sampler, uv + stepX + stepY).r);
    return sum * 0.25;
}
#endif

float4 PShader(GlyphPixel input) : SV_Target
{
    const float field = g_atlas.Sample(g_sampler, input.uv).r;
#ifdef SOFT_EDGES
    float alpha = Coverage(input.uv);
#else
    float alpha = field >= g_threshold.x ? 1.0 : 0.0;
#endif
    float3 colour = input.colour.rgb;
#ifdef OUTLINE
    const float band = smoothstep(g_outlineEdges.x, g_outlineEdges.y, field);
    const float fill = smoothstep(g_outlineEdges.z, g_outlineEdges.w, field);
    colour = lerp(g_outlineColour.rgb, colour, fill);
    alpha = max(alpha, band * g_outlineColour.a);
#endif
    return float4(colour, input.colour.a * alpha);
}
