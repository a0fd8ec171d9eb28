// Outlines where the surface turns or breaks, for the edge pass and for the lighting, which works them out for its
// own pixels: the normals and the view-space depth of the four neighbours one texel away are compared with the
// pixel's. The shade is 1 away from edges and falls toward 0.4 on them; with fog on, the edges fade into the fog as
// the surfaces do.
//
// The including shader declares g_depth (the G-buffer's, for its size) and includes GBufferTexels.hlsli, which reads
// the G-buffer's depth and normal at a texel.

// The targets read here are the G-buffer's, larger than the pass when it is shrunk: a pass pixel reads the G-buffer
// texel under its centre, and its neighbours one pass texel away.
int2 EdgeSourceTexel(float2 uv)
{
    uint width;
    uint height;
    g_depth.GetDimensions(width, height);
    return int2(uv * float2(width, height));
}

// The view-space depth, as a fraction of the far plane, of a depth-buffer value.
float EdgeViewDepthOf(float depth, float2 depthRatio)
{
    return 1.0 / (depthRatio.x + depth * depthRatio.y);
}

float EdgeViewDepth(int2 texel, float2 depthRatio)
{
    return EdgeViewDepthOf(GBufferDepth(texel), depthRatio);
}

// How far the fog hides the edges of a pixel whose view-space depth is centreDepth (see EdgeViewDepth): at 1 the
// shade is 1 whatever the neighbours.
float EdgeFog(float centreDepth, float3 farRay, float4 fog)
{
    const float eyeDistance = length(farRay * centreDepth);
    return saturate((eyeDistance - fog.x) / max(fog.y - fog.x, 1e-3)) * fog.z;
}

// The shade of a pixel whose centre texel's depth-buffer value and normal a caller that has read them already hands
// in. texel: the pass's texel size; depthRatio: far / near, 1 - far / near; farRay: the pixel's ray to the far plane,
// whose length at the pixel's depth is its distance from the eye.
float EdgeShadeAround(float2 uv, float2 texel, float2 depthRatio, float3 farRay, float4 fog, bool fogged, float depth,
                      float3 centreNormal)
{
    const float centreDepth = EdgeViewDepthOf(depth, depthRatio);
    const float2 offsets[4] = {float2(texel.x, 0.0), float2(-texel.x, 0.0), float2(0.0, texel.y),
                               float2(0.0, -texel.y)};
    float depthEdge = 0.0;
    float normalEdge = 0.0;
    [unroll]
    for (int i = 0; i < 4; ++i)
    {
        const int2 neighbour = EdgeSourceTexel(uv + offsets[i]);
        depthEdge += abs(EdgeViewDepth(neighbour, depthRatio) - centreDepth);
        normalEdge += 1.0 - saturate(dot(GBufferNormal(neighbour), centreNormal));
    }
    depthEdge /= max(centreDepth, 1e-5);
    float edge = saturate(max(depthEdge * 4.0 - 0.2, 0.0) + normalEdge * 0.75);
    if (fogged)
    {
        edge *= 1.0 - EdgeFog(centreDepth, farRay, fog);
    }
    return 1.0 - edge * 0.6;
}

float EdgeShade(float2 uv, float2 texel, float2 depthRatio, float3 farRay, float4 fog, bool fogged)
{
    const int2 centre = EdgeSourceTexel(uv);
    return EdgeShadeAround(uv, texel, depthRatio, farRay, fog, fogged, GBufferDepth(centre), GBufferNormal(centre));
}
