// The tone map of a picture stored as RGBM (see Rgbm.hlsli): back to linear light, through the operator TMO chooses
// (0 clamp, 3 Reinhard on the luminance, 5 Uncharted 2, 6 ACES, 7 the ACES fit), to the display's gamma.
// STORE_LUMA keeps the result's luma in alpha for the anti-aliasing pass; without it alpha tells whether the
// picture covers the pixel (a stored multiplier of zero marks one it left empty).

#include "../Resources/Shaders/Vosk/Rgbm.hlsli"

float Luminance(float3 colour)
{
    return dot(colour, float3(0.2126, 0.7152, 0.0722));
}

float3 Uncharted2(float3 x)
{
    const float a = 0.15, b = 0.50, c = 0.10, d = 0.20, e = 0.02, f = 0.30;
    return ((x * (a * x + c * b) + d * e) / (x * (a * x + b) + d * f)) - e / f;
}

float3 ToneMap(float3 colour)
{
#if TMO == 3
    const float luminance = Luminance(colour);
    return colour * (1.0 / (1.0 + luminance));
#elif TMO == 5
    const float whitePoint = 11.2;
    return Uncharted2(colour * 2.0) / Uncharted2(float3(whitePoint, whitePoint, whitePoint));
#elif TMO == 6
    // The ACES reference curve through its input and output matrices.
    const float3x3 input = float3x3(0.59719, 0.35458, 0.04823, 0.07600, 0.90834, 0.01566, 0.02840, 0.13383, 0.83777);
    const float3x3 output = float3x3(1.60475, -0.53108, -0.07367, -0.10208, 1.10813, -0.00605, -0.00327, -0.07276,
                                     1.07602);
    const float3 v = mul(input, colour);
    const float3 fitted = (v * (v + 0.0245786) - 0.000090537) / (v * (0.983729 * v + 0.4329510) + 0.238081);
    return mul(output, fitted);
#elif TMO == 7
    const float3 x = colour * 0.6;
    return (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14);
#else
    return colour;
#endif
}

float4 ToneMapStored(float4 stored)
{
    const float3 linearColour = DecodeRgbm(stored);
    const float3 display = pow(saturate(ToneMap(linearColour)), 1.0 / 2.2);
#ifdef STORE_LUMA
    return float4(display, Luminance(display));
#else
    return float4(display, stored.a > 0.0 ? 1.0 : 0.0);
#endif
}
