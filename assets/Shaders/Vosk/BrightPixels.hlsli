// The word a lighting's pixels set with BRIGHT_PIXELS, on which the bloom's draws are conditioned: set to 1 by any
// pixel brighter than the bloom's threshold (PostBloom.hlsl keeps only what shines above 1) and left at the 0 it was
// cleared to otherwise, when the bloom's draws would give nothing but zeros and the device skips them. Without
// BRIGHT_PIXELS, marking does nothing.

#ifdef BRIGHT_PIXELS
RWByteAddressBuffer g_brightPixels : register(u0);
#endif

void MarkIfBright(float3 colour)
{
#ifdef BRIGHT_PIXELS
    // Only a group holding a bright pixel (or one that is not a number, which the bloom would not leave at 0) enters
    // the loop and stores.
    [loop]
    for (int mark = 0; mark < 1 && any(!(colour <= 1.0)); ++mark)
    {
        g_brightPixels.Store(0, 1u);
    }
#endif
}
