// The final composite keeps the lit picture's range in an 8-bit target as RGBM: colour divided by a multiplier that
// alpha stores as a fraction of the largest one. Every encoded colour has a multiplier of at least 1/255, so zero is
// free to mark a pixel where nothing was drawn.

static const float kRgbmRange = 8.0;

float4 EncodeRgbm(float3 colour)
{
    const float peak = max(max(colour.r, colour.g), max(colour.b, 1e-6));
    const float multiplier = ceil(saturate(peak / kRgbmRange) * 255.0) / 255.0;
    return float4(saturate(colour / (multiplier * kRgbmRange)), multiplier);
}

float3 DecodeRgbm(float4 stored)
{
    return stored.rgb * stored.a * kRgbmRange;
}
