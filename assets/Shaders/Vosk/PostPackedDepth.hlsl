// The depth buffer packed into an 8-bit target for the lighting (see PackedDepth.hlsli).

#include "../Resources/Shaders/FullScreen.hlsli"
#include "../Resources/Shaders/Vosk/PackedDepth.hlsli"

Texture2D<float> g_depth : register(t0);

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

float4 PShader(FullScreenVertex input) : SV_Target
{
    return PackDepth(g_depth.Load(int3(int2(input.position.xy), 0)));
}
