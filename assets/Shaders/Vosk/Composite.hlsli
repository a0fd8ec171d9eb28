// How the final composite stores its picture: as RGBM for the tone map, or with TMO tone-mapped in the same pass,
// rounded first to the 8 bits the tone map pass would have read so that the picture is the two passes' own. The
// lighting uses it too when it finishes a picture without glow in its own pass.

#ifdef TMO
#include "../Resources/Shaders/Vosk/ToneMap.hlsli"
#else
#include "../Resources/Shaders/Vosk/Rgbm.hlsli"
#endif

// What the pass leaves for the next one: the stored composite, or with TMO its tone-mapped picture.
float4 Finished(float4 stored)
{
#ifdef TMO
    return ToneMapStored(round(saturate(stored) * 255.0) / 255.0);
#else
    return stored;
#endif
}

// The colour stored as RGBM with the 64 x 64 blue noise, moved by the draw's random words, added to keep gradients
// from banding in 8 bits.
float4 DitheredStore(float3 colour, int2 pixel, Texture2D blueNoise, SamplerState nearest, uint2 random)
{
    const float3 dither = (TileTexel(blueNoise, nearest, pixel + int2(random & 63)).rgb - 0.5) / 255.0;
    float4 stored = EncodeRgbm(colour);
    stored.rgb = saturate(stored.rgb + dither);
    return stored;
}
