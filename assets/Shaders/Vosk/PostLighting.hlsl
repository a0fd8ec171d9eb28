// The deferred lighting of the game chain. Every pixel the world drew is lit by the ambient light (lighting colour
// 1) and the sun's (lighting colour 2) over its sky light, shows its emitted light, darkens under the block-break
// cracks and fades into the sky's colour through the fog; where nothing was drawn the sky's gradients show, with
// the sky's objects (stars, sun, moon) added by their intensity. The source signal's glow is added everywhere.
//
// The shading the final composite applies is worked out here from the G-buffer, so that it needs no full-size pass
// of its own: alpha holds the edges (see Edges.hlsli) as the 8-bit value the edge pass would have stored, 0 to 255
// (255 with the edges off, which the NO_EDGES variant is for), and with STEP_RATE_1 to 3 the second target holds the
// ambient occlusion (see Occlusion.hlsli) as the occlusion pass would have drawn it. With FINISH the final composite
// follows in the same pass, for a picture without glow: the lit picture as its 16-bit target would have kept it,
// darkened by the half-size occlusion pass's picture (OCCLUSION_MAP) and the edges, stored and tone-mapped as the
// composite does it (see Composite.hlsli). With BRIGHT_PIXELS a pixel brighter than the bloom's threshold marks a word
// that the bloom's draws are conditioned on (see BrightPixels.hlsli). The normals are read as the G-buffer's packed
// words (see GBuffer.hlsli), through unordered-access views of its targets; with PACKED_GBUFFER (the variants that
// work out the occlusion) every depth is read from the packed copy of the G-buffer's (see PackedGBuffer.hlsli), bit
// for bit the same value.

#include "../Resources/Shaders/FullScreen.hlsli"
#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

#if defined(STEP_RATE_1) || defined(STEP_RATE_2) || defined(STEP_RATE_3)
#define COMPUTED_OCCLUSION
#endif

// Read by the vertex stage alone, which hands them on to the pixels (see FullScreenVertex); the pixel stage copies
// them into the statics below under the names the shading code reads.
[[vk::push_constant]] cbuffer LightingFrame : register(b0)
{
    float4 c_rays[3];      // the far-plane corners of the full-screen triangle, relative to the eye
    float4 c_light;        // the direction toward the light; w: the specular power (48)
    float4 c_constants;    // specular strength (0.01), its exponent's sign (-48), 1, far / near
};

cbuffer LightingEnvironment : register(b1)
{
    float4 c_fog;      // start, end, 1 when on, 1
    float4 c_sky;      // day factor, source proximity
    float4 c_sunLight;     // lighting colour 2
    float4 c_ambientLight; // lighting colour 1
    float2 c_occlusionTuning;  // screen radius, strength
    float2 c_viewportSize;     // pixels
    float2 c_depthRatio;       // far / near, 1 - far / near
    float2 c_texel;            // one over the pass's size
    uint4 c_random;            // with FINISH: four random words, new at every draw
    float4 c_viewRays[3];      // the far-plane corners in view space, for the edges' fog
};

static float4 g_rays[3];
static float4 g_light;
static float4 g_constants;
static float4 g_fog;
static float4 g_sky;
static float4 g_sunLight;
static float4 g_ambientLight;
static float2 g_occlusionTuning;
static float2 g_viewportSize;
static float2 g_depthRatio;
static float2 g_texel;
static uint4 g_random;

Texture2D g_albedo : register(t0);
Texture2D g_emissive : register(t1);
RWTexture2D<uint> g_normalXY : register(u2);
Texture2D<float> g_depth : register(t3);
Texture2D g_cracks : register(t4);
Texture2D g_signal : register(t5);
Texture2D g_skyGradient : register(t6);
Texture2D g_sunriseGradient : register(t7);
RWTexture2D<uint> g_normalZW : register(u8);
#ifdef RANDOM_NORMALS
Texture2D g_randomNormals : register(RANDOM_NORMALS);
#endif
#ifdef PACKED_GBUFFER
RWTexture2D<uint> g_packedDepth : register(u10);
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
    FullScreenVertex corner;
    float3 ray : TEXCOORD1;
    float3 viewRay : TEXCOORD2;
    // The constants, as the statics above hold them.
    nointerpolation float4 rays[3] : TEXCOORD3;
    nointerpolation float4 light : TEXCOORD6;
    nointerpolation float4 constants : TEXCOORD7;
    nointerpolation float4 fog : TEXCOORD8;
    nointerpolation float4 sky : TEXCOORD9;
    nointerpolation float4 sunLight : TEXCOORD10;
    nointerpolation float4 ambientLight : TEXCOORD11;
    nointerpolation float4 occlusionAndViewport : TEXCOORD12;  // the occlusion's tuning, the viewport's size
    nointerpolation float4 depthRatioAndTexel : TEXCOORD13;    // the depth ratio, the texel's size
    nointerpolation uint4 random : TEXCOORD14;
};

LightingVertex VShader(uint id : SV_VertexID)
{
    LightingVertex output;
    output.corner = FullScreenCorner(id);
    output.ray = c_rays[min(id, 2u)].xyz;
    output.viewRay = c_viewRays[min(id, 2u)].xyz;
    output.rays = c_rays;
    output.light = c_light;
    output.constants = c_constants;
    output.fog = c_fog;
    output.sky = c_sky;
    output.sunLight = c_sunLight;
    output.ambientLight = c_ambientLight;
    output.occlusionAndViewport = float4(c_occlusionTuning, c_viewportSize);
    output.depthRatioAndTexel = float4(c_depthRatio, c_texel);
    output.random = c_random;
    return output;
}

// Fills the statics from the pixel's flat inputs, before anything reads them.
void TakeConstants(LightingVertex input)
{
    g_rays = input.rays;
    g_light = input.light;
    g_constants = input.constants;
    g_fog = input.fog;
    g_sky = input.sky;
    g_sunLight = input.sunLight;
    g_ambientLight = input.ambientLight;
    g_occlusionTuning = input.occlusionAndViewport.xy;
    g_viewportSize = input.occlusionAndViewport.zw;
    g_depthRatio = input.depthRatioAndTexel.xy;
    g_texel = input.depthRatioAndTexel.zw;
    g_random = input.random;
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
    TakeConstants(input);
    const float2 uv = input.corner.uv;
    const float2 position = input.corner.position.xy;
    const int3 pixel = int3(int2(position), 0);
    const float depth = GBufferDepth(pixel.xy);
    const float3 direction = normalize(input.ray);
    const float3 sky = SkyColour(direction);
    const float4 albedo = OwnTexel(g_albedo, g_nearest, uv);
    LitPixel lit;
    // The sky with its objects where nothing was drawn. Where the fog hides a surface whole, the lit surface comes
    // out as the sky's colour and its occlusion as none. Edges fall on the sky's side of an outline too; with the fog
    // on, the edges of the sky and of surfaces hidden whole in the fog fade out entirely.
    const float fog = SurfaceFog(depth, input.ray);
    const float edgeFog = EdgeFog(EdgeViewDepthOf(depth, g_depthRatio), input.viewRay, g_fog);
    const bool surfaceShows = depth < 1.0 && fog < 1.0;
    // The lighting is drawn at the G-buffer's size: this pixel's texel is the one under the occlusion's and the
    // edges' centre, and its depth and normal are read once for the surface, its occlusion and its edges.
    const float3 normal = GBufferNormal(pixel.xy);
    // Every pixel works out the surface, its occlusion and its edges, and those that show none keep the sky's colour
    // and no shading. The software rasteriser would skip a loop that no pixel of a group enters, but the work within
    // such a loop runs under the group's mask, and here that cost more than the groups of sky and fog it skipped.
    const float3 unitNormal = normalize(normal);
    const float3 surface = LitSurface(uv, fog, direction, sky, albedo, unitNormal);
    const float3 colour = surfaceShows ? surface : (depth < 1.0 ? sky : sky + albedo.rgb * albedo.a);
    lit.occlusion = 1.0;
#ifdef COMPUTED_OCCLUSION
    const float occlusion = OcclusionAround(uv, position, kOcclusionBias, depth, unitNormal);
    lit.occlusion = surfaceShows ? occlusion : 1.0;
#endif
    lit.colour = colour + OwnTexel(g_signal, g_nearest, uv).rgb;
#ifdef NO_EDGES
    lit.edges = 255.0;
#else
    const bool edgesShow = edgeFog < 1.0;
    const float edges = round(saturate(EdgeShadeAround(uv, g_texel, g_depthRatio, input.viewRay, g_fog, true, depth,
                                                       normal)) * 255.0);
    lit.edges = edgesShow ? edges : 255.0;
#endif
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
    colour *= g_occlusionMap.SampleLevel(g_clampSampler, input.corner.uv, 0);
#endif
    colour *= lit.edges * kByteScale;
    return Finished(DitheredStore(colour, int2(input.corner.position.xy), g_blueNoise, g_nearest, g_random.xy));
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
