// The screen-covering triangle (or, with a fourth vertex, strip) made from the vertex index alone. Vertex 0 is
// the bottom-left corner, 1 lies twice the width to the right and 2 twice the height up, which is the order of the
// camera's triangle rays and turns counter-clockwise on screen. uv runs 0..1 over the screen, top row at v = 0.

// A pass whose pixels read constants has its vertex stage read them and hand them on in a structure that begins
// with this corner, as nointerpolation inputs: the software rasteriser reads a constant in a pixel shader lane by
// lane, through a bounds check, wherever the shader reads it, where a flat input is one value for the whole triangle.
struct FullScreenVertex
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

FullScreenVertex FullScreenCorner(uint id)
{
    FullScreenVertex v;
    v.uv = float2((id & 1) * 2.0, 1.0 - (id >> 1) * 2.0);
    v.position = float4(v.uv.x * 2.0 - 1.0, 1.0 - v.uv.y * 2.0, 0.0, 1.0);
    return v;
}

// The texel under a pixel of a target of the pass's own size, read through a nearest sampler at the pixel's uv. The
// software rasteriser samples an image of one level with no level work, where a texel read (Load) works out a level
// for each pixel and loads that level's size, row stride and offset pixel by pixel.
float4 OwnTexel(Texture2D source, SamplerState nearest, float2 uv)
{
    return source.SampleLevel(nearest, uv, 0);
}

// Texel (texel & 63) of a 64 x 64 tile of one level (the noise textures), read through a nearest sampler as OwnTexel
// reads, for the same reason.
float4 TileTexel(Texture2D tile, SamplerState nearest, int2 texel)
{
    return tile.SampleLevel(nearest, (float2(texel & 63) + 0.5) * (1.0 / 64.0), 0);
}
