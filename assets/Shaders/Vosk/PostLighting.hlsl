// The deferred lighting of the game chain. Every pixel the world drew is lit by the ambient light (lighting colour
// 1) and the sun's (lighting colour 2) over its sky light, shows its emitted light, darkens under the block-break
// cracks and fades into the sky's colour through the fog; where nothing was drawn the sky's gradients show, with
// the sky's objects (stars, sun, moon) added by their intensity. The source signal's glow is added everywhere.
//
// The shading the final composite applies is worked out here from the G-buffer, so that it needs no full-size pass
// of its own: alpha holds the edges (see Edges.hlsli) as the 8-bit value the edge pass would have stored, 0 to 255
// (255 while the edges are off), and with STEP_RATE_1 to 3 the second target holds the ambient occlusion (see
// Occlusion.hlsli) as the occlusion pass would have drawn it. With FINISH the final composite follows in the same
// pass, for a picture without glow: the lit picture as its 16-bit target would have kept it, darkened by the
// half-size occlusion pass's picture (OCCLUSION_MAP) and the edges, stored and tone-mapped as the composite does it
// (see Composite.hlsli). With BRIGHT_PIXELS a pixel brighter than the bloom's threshold marks a word that the bloom's
// draws are conditioned on (see BrightPixels.hlsli). With PACKED_GBUFFER (the variants that work out the occlusion)
// every depth and normal is read from the packed copies of the G-buffer's (see PackedGBuffer.hlsli), bit for bit the
// same values.

#include "../Resources/Shaders/FullScreen.hlsli"
#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

#if defined(STEP_RATE_1) || defined(STEP_RATE_2) || defined(STEP_RATE_3)
#define COMPUTED_OCCLUSION
#endif

[[vk::push_constant]] cbuffer LightingFrame : register(b0)
{
    float4 g_rays[3];      // the far-plane corners of the full-screen triangle, relative to the eye
    float4 g_light;        // the direction toward the light; w: the specular power (48)
    float4 g_constants;    // specular strength (0.01), its exponent's sign (-48), 1, far / near
};

// Read by the vertex stage too (the view rays).
cbuffer LightingEnvironment : register(b1)
{
    float4 g_fog;      // start, end, 1 when on, 1
    float4 g_sky;      // day factor, source proximity
    float4 g_sunLight;     // lighting colour 2
    float4 g_ambientLight; // lighting colour 1
    float2 g_occlusionTuning;  // screen radius, strength
    float2 g_viewportSize;     // pixels
    float2 g_depthRatio;       // far / near, 1 - far / near
    float2 g_texel;            // one over the pass's size
    float4 g_shading;          // x: 1 with the edges on
    uint4 g_random;            // with FINISH: four random words, new at every draw
    float4 g_viewRays[3];      // the far-plane corners in view space, for the edges' fog
};

Texture2D g_albedo : register(t0);
Texture2D g_emissive : register(t1);
Texture2D g_normals : register(t2);
Texture2D<float> g_depth : register(t3);
Texture2D g_cracks : register(t4);
Texture2D g_signal : register(t5);
Texture2D g_skyGradient : register(t6);
Texture2D g_sunriseGradient : register(t7);
#ifdef RANDOM_NORMALS
Texture2D g_randomNormals : register(RANDOM_NORMALS);
#endif
#ifdef PACKED_GBUFFER
RWTexture2D<uint> g_packedDepth : register(u9);
RWTexture2D<uint> g_packedNormalXY : register(u10);
RWTexture2D<uint> g_packedNormalZW : register(u11);
#endif
#ifdef OCCLUSION_MAP
Texture2D<float> g_occlusionMap : register(OCCLUSION_MAP);
#endif
#ifdef BLUE_NOISE
Texture2D g_blueNoise : register(BLUE_NOISE);
#endif
SamplerState g_sampler : register(s0);
#ifdef OCCLUSION_MAP
SamplerState g_clampSampler : register(s1);
SamplerState g_nearest : register(s2);
#else
SamplerState g_nearest : register(s1);
#endif
#include "../Resources/Shaders/Vosk/BrightPixels.hlsli"
#include "../Resources/Shaders/Vosk/GBufferTexels.hlsli"

#ifdef COMPUTED_OCCLUSION
#include "../Resources/Shaders/Vosk/Occlusion.hlsli"
#endif
#include "../Resources/Shaders/Vosk/Edges.hlsli"
#ifdef FINISH
#include "../Resources/Shaders/Vosk/Composite.hlsli"
#endif

// How far above a surface's tangent plane (as a cosine) a neighbour must lie to occlude it.
static const float kOcclusionBias = 0.01;
// An 8-bit target's value back as a float, as the device reads it.
static const float kByteScale = 1.0 / 255.0;

struct LightingVertex
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float3 ray : TEXCOORD1;
    float3 viewRay : TEXCOORD2;
};

LightingVertex VShader(uint id : SV_VertexID)
{
    const FullScreenVertex corner = FullScreenCorner(id);
    LightingVertex output;
    output.position = corner.position;
    output.uv = corner.uv;
    output.ray = g_rays[min(id, 2u)].xyz;
    output.viewRay = g_viewRays[min(id, 2u)].xyz;
    return output;
}

float3 SkyColour(float3 direction)
{
    const float day = g_sky.x;
    const float up = saturate(direction.y);
    const float3 sky = g_skyGradient.Sample(g_sampler, float2(clamp(day * 0.9 + up * 0.1, 0.01, 0.99), 0.5)).rgb;
    // The dawn and dusk glow lies along the horizon and is strongest halfway through the day's ramps.
    const float twilight = 1.0 - abs(day - 0.5) * 2.0;
    const float4 glow = g_sunriseGradient.Sample(g_sampler, float2(clamp(twilight, 0.01, 0.99), 0.5));
    return sky * (1.0 - up * 0.35) + glow.rgb * glow.a * (1.0 - up) * twilight;
}

// How far the fog hides a surface the world drew at this pixel: at 1 only the sky's colour shows.
float SurfaceFog(float depth, float3 ray)
{
    const float eyeDistance = length(ray * LinearDepth01(depth, g_constants.w));
    return saturate((eyeDistance - g_fog.x) / max(g_fog.y - g_fog.x, 1e-3)) * g_fog.z;
}

// A surface the world drew at this pixel (at uv), lit and fogged; normal: its unit normal.
float3 LitSurface(float2 uv, float fog, float3 direction, float3 sky, float4 albedo, float3 normal)
{
    const float4 emissive = OwnTexel(g_emissive, g_nearest, uv);
    const float skyLight = emissive.a;

    const float diffuse = saturate(dot(normal, g_light.xyz));
    const float specular = pow(saturate(dot(reflect(-g_light.xyz, normal), -direction)), g_light.w) * g_constants.x;
    const float3 light = g_ambientLight.rgb * lerp(0.45, 1.0, skyLight) +
                         g_sunLight.rgb * (diffuse * 0.6 + specular) * lerp(0.15, 1.0, skyLight);
    float3 colour = albedo.rgb * light + emissive.rgb;
    colour *= 1.0 - 0.8 * OwnTexel(g_cracks, g_nearest, uv).r;
    return lerp(colour, sky, fog);
}

struct LitPixel
{
    float3 colour;
    float edges;      // the edge pass's 8-bit value, 0 to 255
    float occlusion;  // 1 where nothing occludes
};

LitPixel Light(LightingVertex input)
{
    const int3 pixel = int3(int2(input.position.xy), 0);
    const float depth = GBufferDepth(pixel.xy);
    const float3 direction = normalize(input.ray);
    const float3 sky = SkyColour(direction);
    const float4 albedo = OwnTexel(g_albedo, g_nearest, input.uv);
    LitPixel lit;
    // The sky with its objects where nothing was drawn. Where the fog hides a surface whole, the lit surface would
    // come out as the sky's colour and its occlusion as none, so such pixels skip the work.
    const float fog = SurfaceFog(depth, input.ray);
    // Edges fall on the sky's side of an outline too. With the fog on, the edges of the sky and of surfaces hidden
    // whole in the fog fade out entirely, so groups of such pixels skip their neighbours.
    const float edgeFog = EdgeFog(EdgeViewDepthOf(depth, g_depthRatio), input.viewRay, g_fog);
    const bool surfaceShows = depth < 1.0 && fog < 1.0;
    const bool edgesShow = g_shading.x > 0.0 && edgeFog < 1.0;
    // The lighting is drawn at the G-buffer's size: this pixel's texel is the one under the occlusion's and the
    // edges' centre, and its depth and normal are read once for the surface, its occlusion and its edges.
    float3 normal = float3(0.0, 0.0, 0.0);
    [loop]
    for (int read = 0; read < 1 && (surfaceShows || edgesShow); ++read)
    {
        normal = GBufferNormal(pixel.xy);
    }
    float3 colour = depth < 1.0 ? sky : sky + albedo.rgb * albedo.a;
    lit.occlusion = 1.0;
    // A loop that no pixel of a group enters skips the surface lighting for all of them, where a plain branch
    // would be worked through with the other pixels masked off.
    [loop]
    for (int surface = 0; surface < 1 && surfaceShows; ++surface)
    {
        const float3 unitNormal = normalize(normal);
        colour = LitSurface(input.uv, fog, direction, sky, albedo, unitNormal);
#ifdef COMPUTED_OCCLUSION
        lit.occlusion = OcclusionAround(input.uv, input.position.xy, kOcclusionBias, depth, unitNormal);
#endif
    }
    lit.colour = colour + OwnTexel(g_signal, g_nearest, input.uv).rgb;
    lit.edges = 255.0;
    [loop]
    for (int edges = 0; edges < 1 && edgesShow; ++edges)
    {
        lit.edges = round(saturate(EdgeShadeAround(input.uv, g_texel, g_depthRatio, input.viewRay, g_fog, true,
                                                   depth, normal)) * 255.0);
    }
    return lit;
}

#ifdef FINISH
// The lit picture as the composite would have read it back from the 16-bit float target the lighting fills
// otherwise: the software rasteriser stores a float target's values cut toward zero to the 10 bits of a half's
// mantissa (below the smallest normal half, to steps of 2^-24).
float3 AsStoredInHalf(float3 value)
{
    const float3 normal = asfloat(asuint(value) & 0xFFFFE000u);
    const float3 tiny = trunc(value * 16777216.0) / 16777216.0;
    return abs(value) < 6.103515625e-05 ? tiny : normal;
}

float4 PShader(LightingVertex input) : SV_Target
{
    const LitPixel lit = Light(input);
    float3 colour = AsStoredInHalf(lit.colour);
#ifdef OCCLUSION_MAP
    colour *= g_occlusionMap.SampleLevel(g_clampSampler, input.uv, 0);
#endif
    colour *= lit.edges * kByteScale;
    return Finished(DitheredStore(colour, int2(input.position.xy), g_blueNoise, g_nearest, g_random.xy));
}
#else
struct LightingOutput
{
    float4 picture : SV_Target0;
#ifdef COMPUTED_OCCLUSION
    float occlusion : SV_Target1;
#endif
};

LightingOutput PShader(LightingVertex input)
{
    const LitPixel lit = Light(input);
    LightingOutput output;
    output.picture = float4(lit.colour, lit.edges);
#ifdef COMPUTED_OCCLUSION
    output.occlusion = lit.occlusion;
#endif
    MarkIfBright(lit.colour);
    return output;
}
#endif
