// Ambient occlusion in screen space: around each surface point, neighbours at a screen radius that shrinks with
// distance are rebuilt from the depth buffer; those lying above the point's tangent plane and near it occlude it.
// The sample offsets turn by a random normal per pixel. STEP_RATE_1 to 3 choose 8, 12 or 16 samples; USE_SAMPLER
// reads the depth through the filtering sampler (the half-size pass). The result is 1 where nothing occludes, and
// goes to 1 with the fog.

#include "../Resources/Shaders/FullScreen.hlsli"
#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

[[vk::push_constant]] cbuffer OcclusionRays : register(b0)
{
    float4 g_rays[3];
};

cbuffer OcclusionFrame : register(b1)
{
    float4 g_fog;
    float4 g_fixed;         // the random texture's scale (1/64: it tiles every 64 pixels), 1, 1, the depth bias
    float2 g_tuning;        // screen radius, strength
    float2 g_viewportSize;  // pixels
    float2 g_depthRatio;    // far / near, 1 - far / near
};

Texture2D g_normals : register(t0);
Texture2D<float> g_depth : register(t1);
Texture2D g_randomNormals : register(t2);
SamplerState g_wrapSampler : register(s0);
SamplerState g_clampSampler : register(s1);

#if defined(STEP_RATE_3)
static const int kSamples = 16;
#elif defined(STEP_RATE_2)
static const int kSamples = 12;
#else
static const int kSamples = 8;
#endif

float SceneDepth(float2 uv)
{
#ifdef USE_SAMPLER
    return g_depth.SampleLevel(g_clampSampler, uv, 0);
#else
    return g_depth.Load(int3(int2(uv * g_viewportSize), 0));
#endif
}

// The eye-relative point the pixel at uv shows.
float3 ScenePoint(float2 uv)
{
    const float3 ray = g_rays[0].xyz + (g_rays[1].xyz - g_rays[0].xyz) * (uv.x * 0.5) +
                       (g_rays[2].xyz - g_rays[0].xyz) * ((1.0 - uv.y) * 0.5);
    return ray / (g_depthRatio.x + SceneDepth(uv) * g_depthRatio.y);
}

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

// The occlusion around a surface point: 1 where nothing occludes it.
float Occlusion(FullScreenVertex input)
{
    const float3 centre = ScenePoint(input.uv);
    const float3 normal = normalize(g_normals.Load(int3(int2(input.uv * g_viewportSize), 0)).xyz);
    const float2 turn = normalize(g_randomNormals.Load(int3(int2(input.position.xy) & 63, 0)).xy * 2.0 - 1.0 + 1e-4);
    const float radius = g_tuning.x / (1.0 + length(centre) * 0.05);
    float occlusion = 0.0;
    [unroll]
    for (int i = 0; i < kSamples; ++i)
    {
        const float angle = (float(i) + 0.5) * (6.2831853 / float(kSamples));
        const float reach = radius * (0.25 + 0.75 * float(i + 1) / float(kSamples));
        float2 offset = float2(cos(angle), sin(angle));
        offset = float2(offset.x * turn.x - offset.y * turn.y, offset.x * turn.y + offset.y * turn.x) * reach;
        offset.x *= g_viewportSize.y / g_viewportSize.x;
        const float3 toSample = ScenePoint(input.uv + offset) - centre;
        const float gap = length(toSample);
        const float above = dot(normal, toSample / max(gap, 1e-4)) - g_fixed.w;
        occlusion += saturate(above) * saturate(1.0 - gap / (1.0 + length(centre) * 0.1));
    }
    const float unfogged = saturate(1.0 - occlusion / float(kSamples) * g_tuning.y * 2.0);
    // The fog hides a surface's occlusion as it hides the surface: a fogged surface shows the sky's colour, and
    // darkening that would draw its shape into the fog.
    const float fog = saturate((length(centre) - g_fog.x) / max(g_fog.y - g_fog.x, 1e-3)) * g_fog.z;
    return lerp(unfogged, 1.0, fog);
}

float PShader(FullScreenVertex input) : SV_Target
{
    float result = 1.0;
    // The sky is not occluded; a loop that no pixel of a group enters skips the samples for all of them.
    [loop]
    for (int surface = 0; surface < 1 && SceneDepth(input.uv) < 1.0; ++surface)
    {
        result = Occlusion(input);
    }
    return result;
}
