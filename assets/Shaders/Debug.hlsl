// Debug lines into the G-buffer's first target. Without INSTANCED one shape is placed by the drawn object's world
// matrix; with it each instance brings its matrix as four columns, and with DYNAMIC its colour, tinted by the
// material's colour; the other variants draw black. Positions are drawn relative to the eye; the parameter pair's product pulls the lines'
// depth toward the eye, so a selection box shows on the faces it outlines.

#if defined(INSTANCED)
[[vk::push_constant]] cbuffer DebugFrame : register(b0)
{
    float4x4 g_viewProjection;
    float4 g_eye;
};
#else
cbuffer DebugDraw : register(b0)
{
    float4x4 g_viewProjection;
    float4 g_eye;
    float4x4 g_world;
};
#endif

cbuffer DebugParameters : register(b1)
{
    float2 g_parameters;
};

#if defined(INSTANCED) && defined(DYNAMIC)
cbuffer DebugColour : register(b2)
{
    float4 g_colour;
};
#endif

struct DebugVertex
{
    float3 position : POSITION;
#ifdef INSTANCED
    float4 column0 : INSTMATRIX0;
    float4 column1 : INSTMATRIX1;
    float4 column2 : INSTMATRIX2;
    float4 column3 : INSTMATRIX3;
#ifdef DYNAMIC
    float4 colour : INSTCOLOR;
#endif
#endif
};

struct DebugPixel
{
    float4 position : SV_Position;
    float4 colour : COLOR0;
};

DebugPixel VShader(DebugVertex input)
{
#ifdef INSTANCED
    const float4 world = input.column0 * input.position.x + input.column1 * input.position.y +
                         input.column2 * input.position.z + input.column3;
#else
    const float4 world = mul(float4(input.position, 1.0), g_world);
#endif
    DebugPixel output;
    output.position = mul(float4(world.xyz - g_eye.xyz, 1.0), g_viewProjection);
    output.position.z += g_parameters.x * g_parameters.y * output.position.w;
#if defined(INSTANCED) && defined(DYNAMIC)
    output.colour = input.colour * g_colour;
#else
    // Without colours the lines are the selection box's plain black.
    output.colour = float4(0.0, 0.0, 0.0, 1.0);
#endif
    return output;
}

float4 PShader(DebugPixel input) : SV_Target
{
    return input.colour;
}
