// Ambient occlusion in screen space, for the occlusion pass and for the lighting, which works it out for its own
// pixels: around each surface point, neighbours at a screen radius that shrinks with distance are rebuilt from the
// depth buffer; those lying above the point's tangent plane and near it occlude it. The sample offsets turn by a
// random normal per pixel. STEP_RATE_1 to 3 choose 8, 12 or 16 samples; USE_SAMPLER reads the depth through the
// filtering sampler (the half-size pass). The result is 1 where nothing occludes, and goes to 1 with the fog.
//
// The including shader declares g_rays (the far-plane corners of the full-screen triangle, relative to the eye),
// g_fog, g_occlusionTuning (screen radius, strength), g_viewportSize (pixels), g_depthRatio (far / near, 1 - far /
// near), the textures g_depth and g_randomNormals, the nearest sampler g_nearest, with USE_SAMPLER the sampler
// g_clampSampler, and includes GBufferTexels.hlsli, which reads the G-buffer's depth and normal at a texel.

#if defined(STEP_RATE_3)
static const int kOcclusionSamples = 16;
#elif defined(STEP_RATE_2)
static const int kOcclusionSamples = 12;
#else
static const int kOcclusionSamples = 8;
#endif

float OcclusionDepth(float2 uv)
{
#ifdef USE_SAMPLER
    return g_depth.SampleLevel(g_clampSampler, uv, 0);
#else
    return GBufferDepth(int2(uv * g_viewportSize));
#endif
}

// The eye-relative point the pixel at uv shows, given the depth there.
float3 OcclusionPointAt(float2 uv, float depth)
{
    const float3 ray = g_rays[0].xyz + (g_rays[1].xyz - g_rays[0].xyz) * (uv.x * 0.5) +
                       (g_rays[2].xyz - g_rays[0].xyz) * ((1.0 - uv.y) * 0.5);
    return ray * (1.0 / (g_depthRatio.x + depth * g_depthRatio.y));
}

float3 OcclusionPoint(float2 uv)
{
    return OcclusionPointAt(uv, OcclusionDepth(uv));
}

// The occlusion around the surface point at uv (drawn at the pixel position given), whose depth and unit normal a
// caller that has read them already hands in: 1 where nothing occludes it. bias: how far above the tangent plane (as
// a cosine) a neighbour must lie to count.
float OcclusionAround(float2 uv, float2 position, float bias, float depth, float3 normal)
{
    const float3 centre = OcclusionPointAt(uv, depth);
    const float2 turn = normalize(TileTexel(g_randomNormals, g_nearest, int2(position)).xy * 2.0 - 1.0 + 1e-4);
    const float radius = g_occlusionTuning.x / (1.0 + length(centre) * 0.05);
    const float falloff = 1.0 / (1.0 + length(centre) * 0.1);
    float occlusion = 0.0;
    [unroll]
    for (int i = 0; i < kOcclusionSamples; ++i)
    {
        const float angle = (float(i) + 0.5) * (6.2831853 / float(kOcclusionSamples));
        const float reach = radius * (0.25 + 0.75 * float(i + 1) / float(kOcclusionSamples));
        float2 offset = float2(cos(angle), sin(angle));
        offset = float2(offset.x * turn.x - offset.y * turn.y, offset.x * turn.y + offset.y * turn.x) * reach;
        offset.x *= g_viewportSize.y / g_viewportSize.x;
        const float3 toSample = OcclusionPoint(uv + offset) - centre;
        const float gap = length(toSample);
        const float above = dot(normal, toSample) / max(gap, 1e-4) - bias;
        occlusion += saturate(above) * saturate(1.0 - gap * falloff);
    }
    const float unfogged = saturate(1.0 - occlusion / float(kOcclusionSamples) * g_occlusionTuning.y * 2.0);
    // The fog hides a surface's occlusion as it hides the surface: a fogged surface shows the sky's colour, and
    // darkening that would draw its shape into the fog.
    const float fog = saturate((length(centre) - g_fog.x) / max(g_fog.y - g_fog.x, 1e-3)) * g_fog.z;
    return lerp(unfogged, 1.0, fog);
}

float Occlusion(float2 uv, float2 position, float bias)
{
    const int2 texel = int2(uv * g_viewportSize);
    return OcclusionAround(uv, position, bias, OcclusionDepth(uv), normalize(GBufferNormal(texel)));
}
