// What the sky's objects write: their colour into the G-buffer's first target with their intensity in alpha. The
// pass leaves the depth untouched, so the lighting adds them to the sky wherever no surface was drawn.

struct SkyPixel
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

struct SkyVertex
{
    float3 position : POSITION;
    float2 uv : TEXCOORD0;
};
