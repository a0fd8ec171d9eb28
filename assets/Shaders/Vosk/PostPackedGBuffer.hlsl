// The G-buffer's depth and normals packed into three 32-bit integer targets for the lighting (see
// PackedGBuffer.hlsli).

#include "../Resources/Shaders/FullScreen.hlsli"
#include "../Resources/Shaders/Vosk/PackedGBuffer.hlsli"

Texture2D<float> g_depth : register(t0);
Texture2D g_normals : register(t1);
SamplerState g_nearest : register(s0);

struct PackedOutput
{
    uint depth : SV_Target0;
    uint normalXY : SV_Target1;
    uint normalZW : SV_Target2;
};

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

PackedOutput PShader(FullScreenVertex input)
{
    const float4 normal = OwnTexel(g_normals, g_nearest, input.uv);
    PackedOutput output;
    output.depth = asuint(g_depth.SampleLevel(g_nearest, input.uv, 0));
    output.normalXY = PackHalves(normal.xy);
    output.normalZW = PackHalves(normal.zw);
    return output;
}
