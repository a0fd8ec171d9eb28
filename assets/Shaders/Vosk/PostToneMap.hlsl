// The tone map pass: the final composite's picture (stored as RGBM, its range in alpha) through the tone map of
// ToneMap.hlsli.

#include "../Resources/Shaders/FullScreen.hlsli"
#include "../Resources/Shaders/Vosk/ToneMap.hlsli"

Texture2D g_picture : register(t0);

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

float4 PShader(FullScreenVertex input) : SV_Target
{
    return ToneMapStored(g_picture.Load(int3(int2(input.position.xy), 0)));
}
