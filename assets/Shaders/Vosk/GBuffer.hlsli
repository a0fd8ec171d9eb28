// What the 3-D pass writes into the G-buffer's four targets, and how the passes after it read them back.
// Target 0: albedo, alpha 1 for the world's surfaces; the sky's objects write their colour with their own
//           intensity in alpha, which the lighting adds to the sky where nothing else was drawn.
// Target 1: emitted light, alpha the sky light the surface receives (0 under cover, 1 open to the sky); kept
//           in 8 bits a channel, as every writer's values lie within 0 to 1.
// Targets 2 and 3: the world-space unit normal, w 1 on every drawn surface, as four halves two to a 32-bit integer
//           texel (see PackedGBuffer.hlsli): x and y in target 2, z and w in target 3; where nothing was drawn
//           both hold halves of 1. The software rasteriser writes and reads a four-byte texel within the shader,
//           where it converts a texel of four 16-bit floats pixel by pixel, and the lighting reads the normals as
//           these words through unordered-access views.
// The depth buffer holds the usual 0 (near) to 1 (far) depth; the sky leaves it at 1.

#include "../Resources/Shaders/Vosk/PackedGBuffer.hlsli"

struct GBufferOutput
{
    float4 albedo : SV_Target0;
    float4 emissive : SV_Target1;
    uint normalXY : SV_Target2;
    uint normalZW : SV_Target3;
};

// The half 1.0, which every drawn surface's normal holds as its w.
static const uint kHalfOne = 0x3C00u;

// What a surface writes, its normal given as the two words (x and y; z and w).
GBufferOutput MakeGBufferWords(float3 albedo, float3 emissive, float skyLight, uint2 normal)
{
    GBufferOutput output;
    output.albedo = float4(albedo, 1.0);
    output.emissive = float4(emissive, skyLight);
    output.normalXY = normal.x;
    output.normalZW = normal.y;
    return output;
}

GBufferOutput MakeGBuffer(float3 albedo, float3 emissive, float skyLight, float3 normal)
{
    const float3 unit = normalize(normal);
    const uint2 words = uint2(PackHalves(unit.xy), HalfBits(unit.z) | (kHalfOne << 16));
    return MakeGBufferWords(albedo, emissive, skyLight, words);
}

// The distance along the view axis, as a fraction of the far plane, of a depth-buffer value; ratio = far / near.
float LinearDepth01(float depth, float ratio)
{
    return 1.0 / (ratio + depth * (1.0 - ratio));
}
