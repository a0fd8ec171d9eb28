// A box drawn only into the depth test, to count the samples of it that lie nearer than what was drawn so far: no
// target is written. Its twelve triangles are made from the vertex index; the corners are world positions drawn
// relative to the eye like every world mesh. The box is moved nearer by a few steps of the depth buffer's precision,
// so that rounding never counts it hidden where something inside it would show.

[[vk::push_constant]] cbuffer DepthBoxFrame : register(b0)
{
    float4 g_eye;
    float4x4 g_viewProjection;
    float4 g_low;
    float4 g_high;
};

// Each triangle's corners, two triangles a face in the order -Z, +Z, -Y, +Y, -X, +X: bit 0 picks the high x, bit 1
// the high y, bit 2 the high z.
static const uint kCorners[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                  2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};

float4 VShader(uint vertexIndex : SV_VertexID) : SV_Position
{
    // Only the faces the eye sees from outside are drawn (the eye is never inside a box): whatever lies inside shows
    // through them, and the faces behind would only cost their pixels. A face turned away is moved before the near
    // plane, where it is clipped whole.
    const uint face = (vertexIndex / 6u) % 6u;
    const uint axis = 2u - face / 2u;
    const bool towardsEye = (face & 1u) != 0 ? g_eye[axis] > g_high[axis] : g_eye[axis] < g_low[axis];
    if (!towardsEye)
    {
        return float4(0.0, 0.0, -1.0, 1.0);
    }
    const uint corner = kCorners[vertexIndex % 36u];
    const float3 world = float3((corner & 1u) != 0 ? g_high.x : g_low.x, (corner & 2u) != 0 ? g_high.y : g_low.y,
                                (corner & 4u) != 0 ? g_high.z : g_low.z);
    float4 position = mul(float4(world - g_eye.xyz, 1.0), g_viewProjection);
    position.z -= 1.0e-6 * position.w;
    return position;
}

void PShader()
{
}
