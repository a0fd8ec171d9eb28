// The final composite of the game chain: the lit picture, darkened by the ambient occlusion (SSAO) and the edges
// (EDGE, or with EDGE_IN_ALPHA the 8-bit edge value the lighting left in the picture's alpha), with the bloom's glow
// added (BLOOM), stored as RGBM for the tone map (see Composite.hlsli). With BLOOM the blue noise, moved by the
// draw's random words, dithers the 8-bit store so gradients do not band. GLUMA marks the item previews' variant (its
// anti-aliasing runs on the green channel): where their lighting left the background clear, nothing is stored, not
// even the glow, and the multiplier of zero tells the tone map that the pixel stays see-through. With TMO the tone
// map follows in the same pass. GLOWLESS marks a BLOOM variant drawn where the bloom drew nothing this frame: its glow
// is all zeros, so it is not read, and the picture is stored as the variant that adds it would store it.

#include "../Resources/Shaders/FullScreen.hlsli"

// Read by the vertex stage alone, which hands the words on to the pixels (see FullScreenVertex).
cbuffer FinalFrame : register(b0)
{
    uint4 c_random;
};

Texture2D g_picture : register(t0);
#ifdef BLOOM
Texture2D g_bloom : register(BLOOM);
Texture2D g_blueNoise : register(BLUE_NOISE);
#endif
#ifdef SSAO
Texture2D<float> g_occlusion : register(SSAO);
#endif
#ifdef EDGE
Texture2D<float> g_edges : register(EDGE);
#endif
SamplerState g_sampler : register(s0);
SamplerState g_nearest : register(s1);

#include "../Resources/Shaders/Vosk/Composite.hlsli"

struct FinalVertex
{
    FullScreenVertex corner;
    nointerpolation uint2 random : TEXCOORD1;
};

FinalVertex VShader(uint id : SV_VertexID)
{
    FinalVertex output;
    output.corner = FullScreenCorner(id);
    output.random = c_random.xy;
    return output;
}

float4 PShader(FinalVertex input) : SV_Target
{
    const float2 uv = input.corner.uv;
    const int2 pixel = int2(input.corner.position.xy);
    const float4 picture = OwnTexel(g_picture, g_nearest, uv);
#ifdef GLUMA
    if (picture.a == 0.0)
    {
        return Finished(float4(0.0, 0.0, 0.0, 0.0));
    }
#endif
    float3 colour = picture.rgb;
#ifdef SSAO
    colour *= g_occlusion.SampleLevel(g_sampler, uv, 0);
#endif
#ifdef EDGE
    colour *= g_edges.SampleLevel(g_sampler, uv, 0);
#endif
#ifdef EDGE_IN_ALPHA
    // As the device reads an 8-bit target's value back.
    colour *= picture.a * (1.0 / 255.0);
#endif
#ifdef BLOOM
#ifndef GLOWLESS
    colour += g_bloom.SampleLevel(g_sampler, uv, 0).rgb;
#endif
    return Finished(DitheredStore(colour, pixel, g_blueNoise, g_nearest, input.random));
#else
    return Finished(EncodeRgbm(colour));
#endif
}
