// The screen chain's film grain over the finished screen, with the three picture values of the video settings:
// the screen is raised to one over value 0 (a gamma), scaled by value 1 and spread about mid-grey by value 2.
// The grain itself is the random grey texture, moved every frame, scaled by the first grain strength; the second
// strength darkens the screen's edges and the third bands the picture with moving static, for as long as another
// object raises them.
// NEUTRAL is the variant for the frames that need only the grain: picture values of 1 and the second and third
// strengths at 0 leave every pixel as it is, so the variant skips that work (all but the contrast step, which is
// cheap and keeps the variant's picture the full one's to the bit).

#include "../Resources/Shaders/FullScreen.hlsli"

// Read by the vertex stage alone, which hands the values on to the pixels (see FullScreenVertex).
cbuffer GrainFrame : register(b0)
{
    float4 c_picture;  // one over the gamma, brightness, contrast, time
    float3 c_grain;    // strength, edge darkening, static
};

Texture2D g_screen : register(t0);
Texture2D<float> g_noise : register(t1);
SamplerState g_wrapSampler : register(s0);
SamplerState g_clampSampler : register(s1);

// The most of what lies under it that a band of static covers.
static const float kBandOpacity = 0.25;

struct GrainVertex
{
    FullScreenVertex corner;
    nointerpolation float4 picture : TEXCOORD1;
    nointerpolation float3 grain : TEXCOORD2;
};

GrainVertex VShader(uint id : SV_VertexID)
{
    GrainVertex output;
    output.corner = FullScreenCorner(id);
    output.picture = c_picture;
    output.grain = c_grain;
    return output;
}

float4 PShader(GrainVertex input) : SV_Target
{
    const float inverseGamma = input.picture.x;
    const float brightness = input.picture.y;
    const float contrast = input.picture.z;
    const float time = input.picture.w;
    const float3 grain = input.grain;
    const float2 uv = input.corner.uv;
    float3 colour = OwnTexel(g_screen, g_clampSampler, uv).rgb;
#ifndef NEUTRAL
    // Picture values of 1 leave the colour as it is (as the neutral variant takes it): the frames that draw this
    // variant for its static alone skip the gamma, the same for every pixel.
    [loop]
    for (int picture = 0; picture < 1 && (inverseGamma != 1.0 || brightness != 1.0); ++picture)
    {
        colour = pow(max(colour, 0.0), inverseGamma) * brightness;
    }
#endif
    colour = (colour - 0.5) * contrast + 0.5;
    const float2 jump = frac(float2(time * 7.31, time * 3.17));
    const float noise = g_noise.SampleLevel(g_wrapSampler, input.corner.position.xy / 256.0 + jump, 0) - 0.5;
    // The faint grain of every frame moves a pixel by about half its strength; stronger grain is held back (a
    // strength of 1, a dead pawn's, reaches an eighth of the full scale either way), so text drawn over the picture
    // stays readable.
    const float strength = max(grain.x, 0.0);
    colour += noise * strength / (1.0 + 3.0 * strength);
#ifndef NEUTRAL
    const float2 centred = uv * 2.0 - 1.0;
    colour *= 1.0 - grain.y * saturate(dot(centred, centred) * 0.5);
    const float band = g_noise.SampleLevel(g_clampSampler, float2(0.5, frac(uv.y * 0.25 + time)), 0);
    // The bands wash over the picture without hiding it: a page drawn over a lost signal (the signal-lost message,
    // its Respawn caption) stays readable through them however strong the static (the third strength goes above 2).
    colour = lerp(colour, float3(band, band, band), kBandOpacity * saturate(grain.z) * step(0.8, band));
#endif
    return float4(saturate(colour), 1.0);
}
