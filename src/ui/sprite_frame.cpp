/*
 * Lays out a nine-slice frame and appends its slices as instances of one sprite. ComputeSlices
 * turns the borders and a size into column and row sizes, Place aligns the result against a
 * rectangle in pointer space and converts it to drawing space, and UpdateSlices runs both on
 * m_params and writes the instances. Init has to come first, with the frame count set, since it
 * makes the sprite instanced and fixes its room. Frames add up in the sprite until the owner draws
 * it with advance.
 */
#include "ui/sprite_frame.h"

#include <algorithm>
#include <cmath>

#include "ui/ui_input.h"

namespace UI {

void CUISpriteFrame::Init()
{
    m_sprite.m_singleInstanceBuffer = m_singleInstanceBuffer;
    m_sprite.m_dynamicInstances = m_dynamicInstances;
    m_sprite.m_instanced = 1;
    m_sprite.m_textured = 1;
    // A negative frame count becomes zero, which leaves no room, so UpdateSlices appends nothing.
    m_sprite.m_instanceCapacity = 9u * static_cast<uint32_t>(std::max(m_frameCount, 0));
    m_sprite.Init();
}

void CUISpriteFrame::PostInit()
{
    m_sprite.PostInit();
}

void CUISpriteFrame::Release()
{
    m_sprite.Release();
}

FrameSlices CUISpriteFrame::ComputeSlices(float width, float height) const
{
    const float uL = m_borders[0];
    const float vT = m_borders[1];
    const float uR = m_borders[2];
    const float vB = m_borders[3];
    FrameSlices slices;
    const float left = uL * 3.0f;
    const float right = (1.0f - uR) * 3.0f;
    const float top = vT * 3.0f;
    const float bottom = (1.0f - vB) * 3.0f;
    // Both axes share the larger of the two border sums, so neither middle slice goes negative.
    // With the default borders each corner is 1 unit and the minimum is 2: a 5 by 1 frame becomes
    // 5 by 2, with a middle column of 3 and a middle row of 0.
    const float minimum = std::max(left + right, top + bottom);
    const float w = std::max(width, minimum);
    const float h = std::max(height, minimum);
    const float middleColumn = w - left - right;
    const float middleRow = h - top - bottom;
    slices.columns[0] = left;
    slices.columns[1] = middleColumn;
    slices.columns[2] = right;
    slices.rows[0] = top;
    slices.rows[1] = middleRow;
    slices.rows[2] = bottom;
    // Half of two neighbouring slices at 10 pixels a unit: a middle column of 3 beside a left one
    // of 1 gives -5 * 4 = -20.
    slices.columnCentres[0] = -5.0f * (middleColumn + left);
    slices.columnCentres[1] = 0.0f;
    slices.columnCentres[2] = 5.0f * (middleColumn + right);
    slices.rowCentres[0] = 5.0f * (middleRow + top);
    slices.rowCentres[1] = 0.0f;
    slices.rowCentres[2] = -5.0f * (middleRow + bottom);
    return slices;
}

FramePlacement CUISpriteFrame::Place(const SpriteParams& params, const Rect* pRect) const
{
    const Rect viewport = CurrentViewport();
    const Rect r = pRect != nullptr ? *pRect : viewport;
    const FrameSlices slices = ComputeSlices(params.width * params.scale, params.height * params.scale);
    // Extents run from the centre of the middle slice, not of the whole frame, so unequal borders
    // give unequal extents: columns of 1, 3 and 2 give 25 on the left and 35 on the right.
    const float leftExtent = (slices.columns[1] / 2.0f + slices.columns[0]) * 10.0f;
    const float rightExtent = (slices.columns[1] / 2.0f + slices.columns[2]) * 10.0f;
    const float topExtent = (slices.rows[1] / 2.0f + slices.rows[0]) * 10.0f;
    const float bottomExtent = (slices.rows[1] / 2.0f + slices.rows[2]) * 10.0f;
    const float width = leftExtent + rightExtent;
    const float height = topExtent + bottomExtent;

    float leftEdge = r.x + params.offsetX;
    switch (params.hAlign) {
    case kAlignCentre: leftEdge = r.x + (r.w - width) / 2.0f + params.offsetX; break;
    case kAlignEnd: leftEdge = r.x + r.w - params.offsetX - width; break;
    default: break;
    }
    float topEdge = r.y + params.offsetY;
    switch (params.vAlign) {
    case kAlignCentre: topEdge = r.y + (r.h - height) / 2.0f + params.offsetY; break;
    case kAlignEnd: topEdge = r.y + r.h - params.offsetY - height; break;
    default: break;
    }

    FramePlacement placement;
    placement.pointerRect = {leftEdge, topEdge, width, height};
    placement.centre = ToDrawingSpace({leftEdge + leftExtent, topEdge + topExtent});
    placement.left = placement.centre.x - leftExtent;
    placement.right = placement.centre.x + rightExtent;
    placement.top = placement.centre.y + topExtent;
    placement.bottom = placement.centre.y - bottomExtent;
    return placement;
}

void CUISpriteFrame::UpdateSlices(const Rect* pRect, Rect* pOut)
{
    const FramePlacement placement = Place(m_params, pRect);
    if (pOut != nullptr) {
        *pOut = placement.pointerRect;
    }
    const FrameSlices slices = ComputeSlices(m_params.width * m_params.scale, m_params.height * m_params.scale);
    // Borders are edge positions, not widths, so a slice's texture size is the difference of
    // neighbouring edges.
    const float uEdges[4] = {0.0f, m_borders[0], m_borders[2], 1.0f};
    const float vEdges[4] = {0.0f, m_borders[1], m_borders[3], 1.0f};
    // Slices turn with the frame about its centre, so a turned frame still holds together.
    const float cosine = std::cos(m_params.rotation);
    const float sine = std::sin(m_params.rotation);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const float ox = slices.columnCentres[column];
            const float oy = slices.rowCentres[row];
            const float w = slices.columns[column];
            const float h = slices.rows[row];
            Transform2D transform;
            transform.a = w * cosine;
            transform.b = -w * sine;
            transform.c = h * sine;
            transform.d = h * cosine;
            // A quarter turn takes a slice centre from (20, 0) to (0, -20), so positive angles
            // turn clockwise with y up.
            transform.tx = placement.centre.x + ox * cosine + oy * sine;
            transform.ty = placement.centre.y - ox * sine + oy * cosine;
            const UVRect uv{uEdges[column], vEdges[row], uEdges[column + 1] - uEdges[column],
                            vEdges[row + 1] - vEdges[row]};
            // A full sprite cuts the frame short: slices already appended stay, and pOut has been
            // filled by then.
            if (!m_sprite.AddInstance(transform, m_params.colour, uv)) {
                return;
            }
        }
    }
}

}  // namespace UI
