// The signal of beacons and terminals: one sphere per source, its icosahedron patches subdivided onto the sphere
// by the tessellation stages and drawn from the inside (front faces culled), so the glow shows from within as well.
// Each pixel measures how much of its view ray runs inside the sphere before the ray meets the scene, and glows by
// that, densest near the centre. The lighting adds the result.

#include "../Resources/Shaders/Vosk/ScreenRay.hlsli"

cbuffer SignalDraw : register(b0)
{
    float4x4 g_viewProjection;
    float4x4 g_rayMatrix;
    float3 g_forward;
    float g_density;  // 0.01
    float g_falloff;  // 3.0
    float3 g_signalPad;
};

cbuffer SignalFrame : register(b1)
{
    uint4 g_random;
    float2 g_texelSize;
};

Texture2D<float> g_depth : register(t0);
Texture2D<float> g_blueNoise : register(t1);

static const float3 kSignalColour = float3(0.15, 0.75, 0.85);
static const float kSubdivision = 4.0;

struct SignalVertex
{
    float3 position : POSITION;
    float3 centre : INSTPOS;
    float radius : INSTRADIUS;
};

struct SignalPoint
{
    float3 direction : TEXCOORD0;
    float3 centre : TEXCOORD1;
    float radius : TEXCOORD2;
};

struct SignalPatch
{
    float edges[3] : SV_TessFactor;
    float inside : SV_InsideTessFactor;
};

struct SignalPixel
{
    float4 position : SV_Position;
    nointerpolation float3 centre : TEXCOORD0;
    nointerpolation float radius : TEXCOORD1;
};

SignalPoint VShader(SignalVertex input)
{
    SignalPoint output;
    output.direction = input.position;
    output.centre = input.centre;
    output.radius = input.radius;
    return output;
}

SignalPatch PatchConstants(InputPatch<SignalPoint, 3> patch)
{
    SignalPatch output;
    output.edges[0] = kSubdivision;
    output.edges[1] = kSubdivision;
    output.edges[2] = kSubdivision;
    output.inside = kSubdivision;
    return output;
}

[domain("tri")]
[partitioning("integer")]
[outputtopology("triangle_cw")]
[outputcontrolpoints(3)]
[patchconstantfunc("PatchConstants")]
SignalPoint HShader(InputPatch<SignalPoint, 3> patch, uint id : SV_OutputControlPointID)
{
    return patch[id];
}

[domain("tri")]
SignalPixel DShader(SignalPatch constants, float3 weights : SV_DomainLocation, const OutputPatch<SignalPoint, 3> patch)
{
    const float3 direction = normalize(patch[0].direction * weights.x + patch[1].direction * weights.y +
                                       patch[2].direction * weights.z);
    SignalPixel output;
    output.centre = patch[0].centre;
    output.radius = patch[0].radius;
    output.position = mul(float4(patch[0].centre + direction * patch[0].radius, 1.0), g_viewProjection);
    return output;
}

float4 PShader(SignalPixel input) : SV_Target
{
    const int2 pixel = int2(input.position.xy);
    const float2 uv = input.position.xy * g_texelSize;
    const float3 surface = EyeRelativePoint(g_rayMatrix, uv, g_depth.Load(int3(pixel, 0)));
    const float sceneDistance = length(surface);
    const float3 ray = surface / max(sceneDistance, 1e-6);
    const float along = dot(input.centre, ray);
    const float missSquared = dot(input.centre, input.centre) - along * along;
    const float radiusSquared = input.radius * input.radius;
    if (missSquared >= radiusSquared)
    {
        return float4(0.0, 0.0, 0.0, 0.0);
    }
    const float halfChord = sqrt(radiusSquared - missSquared);
    const float enter = max(along - halfChord, 0.0);
    const float leave = min(along + halfChord, sceneDistance);
    const float inside = max(leave - enter, 0.0) / (2.0 * input.radius);
    const float core = pow(1.0 - sqrt(missSquared) / input.radius, g_falloff);
    // Blue noise, shifted by the draw's random words, breaks the banding of the faint outer shell.
    const int2 noiseTexel = (pixel + int2(g_random.xy & 63)) & 63;
    const float dither = (g_blueNoise.Load(int3(noiseTexel, 0)) - 0.5) * g_density;
    const float glow = saturate(inside * core + dither);
    return float4(kSignalColour * glow, glow);
}
