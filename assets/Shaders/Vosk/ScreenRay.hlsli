// Rebuilding what a pixel sees from the depth buffer: the ray matrix (camera rotation times inverse projection)
// turns a clip-space point into a point relative to the eye in world orientation.

float3 EyeRelativePoint(float4x4 rayMatrix, float2 uv, float depth)
{
    const float4 clip = float4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, depth, 1.0);
    const float4 homogeneous = mul(clip, rayMatrix);
    return homogeneous.xyz / homogeneous.w;
}
