/*
 * Draws the handed-over tooltip up and to the left of the pointer, pushing it back when it would
 * leave the viewport. Render measures the text first, sizes the frame from it, and then places
 * both with offsets counted inward from the right and bottom edges. Init has to run before Render
 * has a text batch to draw into, unless an owner set one.
 */
#include "ui/tooltip.h"

#include <algorithm>

#include "core/hash_name.h"
#include "ui/ui_input.h"
#include "ui/ui_resources.h"
#include "ui/ui_text.h"

namespace UI {

namespace {

constexpr uint64_t kFrameMaterialKey = HashName(std::string_view("ui_frame_inv_64_rstencil"));
constexpr uint32_t kTooltipBatch = 1;
constexpr float kTextSize = 6.0f;
constexpr float kFramePaddingX = 10.0f;
constexpr float kFramePaddingY = 5.0f;
constexpr float kTextInsetX = 5.0f;
constexpr float kTextInsetY = 2.5f;

// How far the frame would reach past the far edge; pushed back at most by its own size and the pointer gap.
float Overflow(float frameSize, float fromPointer, float screen)
{
    // With a screen 800 wide and the pointer at x = 50, fromPointer is 757.5; a frame of 100 gives
    // 57.5 over, and moving it back by that puts its left edge at 0.
    const float over = frameSize + fromPointer - screen;
    return over < 0.0f ? 0.0f : std::min(frameSize + CUITooltipOverlay::kPointerGap, over);
}

}  // namespace

CUITooltipOverlay& CUITooltipOverlay::Get()
{
    static CUITooltipOverlay overlay;
    return overlay;
}

CUITooltipOverlay::CUITooltipOverlay()
{
    m_frame.m_singleInstanceBuffer = 0;
    m_frame.m_dynamicInstances = 1;
}

void CUITooltipOverlay::Init()
{
    if (m_text == nullptr) {
        m_text = &CUIResources::Get().m_texts[kTooltipBatch];
    }
    m_textStyle.size = kTextSize;
    m_frame.m_sprite.SetMaterial(kFrameMaterialKey);
    m_frame.m_frameCount = 1;
    m_frame.m_dynamicInstances = 1;
    m_frame.Init();
}

void CUITooltipOverlay::PostInit()
{
    m_frame.PostInit();
}

void CUITooltipOverlay::Release()
{
    m_frame.Release();
}

void CUITooltipOverlay::Render()
{
    if (m_current == nullptr) {
        return;
    }
    const char16_t* pText = m_current->Text();
    // Cleared before the checks below, so a tooltip without text is forgotten too and no pointer
    // to it is kept after this call.
    m_current = nullptr;
    if (pText == nullptr || m_text == nullptr) {
        return;
    }
    const Rect viewport = CurrentViewport();
    const Point2 pointer = PointerPosition();
    const float screenW = viewport.w - viewport.x;
    const float screenH = viewport.h - viewport.y;
    // Distance from the right edge to the frame's near side, gap included. The inner max keeps the
    // upper bound of the clamp from falling below its lower bound, which std::clamp does not
    // allow.
    const float a = std::clamp(screenW - pointer.x, 0.0f, std::max(screenW, 0.0f)) + kPointerGap;
    const float b = std::clamp(screenH - pointer.y, 0.0f, std::max(screenH, 0.0f)) + kPointerGap;

    m_textStyle.hAlign = kAlignEnd;
    m_textStyle.vAlign = kAlignEnd;
    // The style persists between frames, so last frame's offsets are zeroed before measuring.
    m_textStyle.offsetX = 0.0f;
    m_textStyle.offsetY = 0.0f;
    const Rect measured = m_text->ApplyStyle(m_textStyle).MeasureBounds(pText);
    const float frameW = measured.w + kFramePaddingX;
    const float frameH = measured.h + kFramePaddingY;
    // A short tooltip's frame is drawn at least as large as its borders; the frame is kept inside the viewport at
    // the size it is drawn.
    const FrameSlices slices = m_frame.ComputeSlices(frameW * 0.1f, frameH * 0.1f);
    // The frame takes its size in units of ten pixels, so 120 pixels go in as 12 and the slice
    // sums are multiplied by 10 to get pixels back.
    const float drawnW = (slices.columns[0] + slices.columns[1] + slices.columns[2]) * 10.0f;
    const float drawnH = (slices.rows[0] + slices.rows[1] + slices.rows[2]) * 10.0f;
    const float c = Overflow(drawnW, a, screenW);
    const float d = Overflow(drawnH, b, screenH);

    // The insets are half the frame padding, which leaves equal margins around the text when the
    // frame is drawn at its measured size. Subtracting the overflow moves text and frame together.
    m_textStyle.offsetX = kTextInsetX - c + a;
    m_textStyle.offsetY = kTextInsetY - d + b;
    m_text->ApplyStyle(m_textStyle).AddString(pText);

    m_frameStyle.hAlign = kAlignEnd;
    m_frameStyle.vAlign = kAlignEnd;
    m_frameStyle.offsetX = a - c;
    m_frameStyle.offsetY = b - d;
    m_frameStyle.width = frameW * 0.1f;
    m_frameStyle.height = frameH * 0.1f;
    m_frame.m_params = m_frameStyle;
    m_frame.UpdateSlices(nullptr);
    m_frame.m_sprite.Draw(kSpritePlain, true);
}

}  // namespace UI
