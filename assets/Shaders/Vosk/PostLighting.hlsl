// The deferred lighting of the game chain. Every pixel the world drew is lit by the ambient light (lighting colour
// 1) and the sun's (lighting colour 2) over its sky light, shows its emitted light, darkens under the block-break
// cracks and fades into the sky's colour through the fog; where nothing was drawn the sky's gradients show, with
// the sky's objects (stars, sun, moon) added by their intensity. The source signal's glow is added everywhere.

#include "../Resources/Shaders/FullScreen.hlsli"
#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

[[vk::push_constant]] cbuffer LightingFrame : register(b0)
{
    float4 g_rays[3];      // the far-plane corners of the full-screen triangle, relative to the eye
    float4 g_light;        // the direction toward the light; w: the specular power (48)
    float4 g_constants;    // specular strength (0.01), its exponent's sign (-48), 1, far / near
};

cbuffer LightingEnvironment : register(b1)
{
    float4 g_fog;      // start, end, 1 when on, 1
    float4 g_sky;      // day factor, source proximity
    float4 g_sunLight;     // lighting colour 2
    float4 g_ambientLight; // lighting colour 1
};

Texture2D g_albedo : register(t0);
Texture2D g_emissive : register(t1);
Texture2D g_normals : register(t2);
Texture2D<float> g_depth : register(t3);
Texture2D<float> g_cracks : register(t4);
Texture2D g_signal : register(t5);
Texture2D g_skyGradient : register(t6);
Texture2D g_sunriseGradient : register(t7);
SamplerState g_sampler : register(s0);

struct LightingVertex
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float3 ray : TEXCOORD1;
};

LightingVertex VShader(uint id : SV_VertexID)
{
    const FullScreenVertex corner = FullScreenCorner(id);
    LightingVertex output;
    output.position = corner.position;
    output.uv = corner.uv;
    output.ray = g_rays[min(id, 2u)].xyz;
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

// A surface the world drew at this pixel, lit and fogged.
float3 LitSurface(int3 pixel, float depth, float3 ray, float3 direction, float3 sky, float4 albedo)
{
    const float4 emissive = g_emissive.Load(pixel);
    const float3 normal = normalize(g_normals.Load(pixel).xyz);
    const float3 position = ray * LinearDepth01(depth, g_constants.w);
    const float skyLight = emissive.a;

    const float diffuse = saturate(dot(normal, g_light.xyz));
    const float specular = pow(saturate(dot(reflect(-g_light.xyz, normal), -direction)), g_light.w) * g_constants.x;
    const float3 light = g_ambientLight.rgb * lerp(0.45, 1.0, skyLight) +
                         g_sunLight.rgb * (diffuse * 0.6 + specular) * lerp(0.15, 1.0, skyLight);
    float3 colour = albedo.rgb * light + emissive.rgb;
    colour *= 1.0 - 0.8 * g_cracks.Load(pixel);

    const float eyeDistance = length(position);
    const float fog = saturate((eyeDistance - g_fog.x) / max(g_fog.y - g_fog.x, 1e-3)) * g_fog.z;
    return lerp(colour, sky, fog);
}

float4 PShader(LightingVertex input) : SV_Target
{
    const int3 pixel = int3(int2(input.position.xy), 0);
    const float depth = g_depth.Load(pixel);
    const float3 direction = normalize(input.ray);
    const float3 sky = SkyColour(direction);
    const float4 albedo = g_albedo.Load(pixel);
    // The sky with its objects where nothing was drawn.
    float3 colour = sky + albedo.rgb * albedo.a;
    // A loop that no pixel of a group enters skips the surface lighting for all of them, where a plain branch
    // would be worked through with the sky's pixels masked off.
    [loop]
    for (int surface = 0; surface < 1 && depth < 1.0; ++surface)
    {
        colour = LitSurface(pixel, depth, input.ray, direction, sky, albedo);
    }
    return float4(colour + g_signal.Load(pixel).rgb, 1.0);
}
