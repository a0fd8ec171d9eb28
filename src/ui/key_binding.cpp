/*
 * Shows a caption with two binding cells and lets the user rebind either one. A left press on a
 * cell latches it and arms a capture in the input table; the captured input comes back through a
 * callback, which stores it, reports it and returns the cell to idle. A right press clears the
 * binding along the same path. The caption and the frame and text of each cell have separate
 * states, which Update sets and Render turns into styles. Render also writes the cell rectangles
 * that the next Update tests against the pointer.
 */
#include "ui/key_binding.h"

#include "platform/input_controls.h"
#include "platform/input_names.h"
#include "ui/ui_input.h"
#include "ui/ui_sound.h"
#include "ui/ui_text.h"

namespace UI {

namespace {

// [state][part]: caption, primary frame, primary text, secondary frame, secondary text.
constexpr StateStyle kKeyBindingStyles[5][5] = {
    {Grey(1.0f, 0.5f), Grey(1.0f, 0.5f), Grey(1.0f, 0.5f), Grey(1.0f, 0.5f), Grey(1.0f, 0.5f)},
    {Grey(1.0f, 0.9f), Grey(1.0f, 0.65f), Grey(1.0f, 0.9f), Grey(1.0f, 0.65f), Grey(1.0f, 0.9f)},
    {Grey(1.025f, 1.0f), Grey(1.0f, 0.75f), Grey(1.025f, 0.95f), Grey(1.0f, 0.75f), Grey(1.025f, 0.95f)},
    {Grey(1.03f, 1.0f), Grey(1.0f, 1.0f), Grey(1.035f, 1.0f), Grey(1.0f, 1.0f), Grey(1.035f, 1.0f)},
    {Grey(1.03f, 1.0f), Grey(1.0f, 1.0f), Grey(1.03f, 1.0f), Grey(1.0f, 1.0f), Grey(1.03f, 1.0f)},
};

// Pixels added to the caption's offset: the first when hovered or pressed, the second while a cell
// is capturing.
constexpr float kHoverNudge = 1.5f;
constexpr float kCapturingNudge = 7.5f;
constexpr float kCellGap = 10.0f;

}  // namespace

CUIKeyBinding::CUIKeyBinding() : m_caption(this)
{
    for (int state = 0; state < 5; ++state) {
        for (int part = 0; part < 5; ++part) {
            m_stateStyles[state][part] = kKeyBindingStyles[state][part];
        }
    }
    // One frame for each of the two cells.
    m_frame.m_frameCount = 2;
}

void CUIKeyBinding::Init()
{
    m_caption.SetKey(m_captionKey);
    m_frame.m_frameCount = 2;
    m_frame.Init();
}

void CUIKeyBinding::PostInit()
{
    m_frame.PostInit();
}

void CUIKeyBinding::Release()
{
    m_frame.Release();
}

void CUIKeyBinding::Reset()
{
    // Starts latched, so a button held during the reset has no effect until it is released.
    m_clickLatch = 1;
    m_reservedFlag = 0;
    m_primaryRect = {};
    m_secondaryRect = {};
    for (int part = 0; part < 5; ++part) {
        m_partStates[part] = kStateUnapplied;
        // Differs from the idle state set below, so ApplyPartStyles copies the style of every
        // part.
        m_lastAppliedStates[part] = kStateUnapplied;
    }
    SetPartState(kStateIdle, kAllParts);
    ApplyPartStyles();
}

void CUIKeyBinding::ApplyPartStyles()
{
    for (uint32_t part = 0; part < 5; ++part) {
        const int32_t state = m_partStates[part];
        // Skips parts whose state has not changed, and states that have no row in the style table.
        if (state == m_lastAppliedStates[part] || state < kStateDisabled || state > kStateLatched) {
            continue;
        }
        const StateStyle& entry = m_stateStyles[state][part];
        switch (part) {
        case kPartCaption: ApplyStateStyle(m_style, entry); break;
        case kPartPrimaryFrame: ApplyStateStyle(m_primaryFrame, entry); break;
        case kPartPrimaryText: ApplyStateStyle(m_primaryStyle, entry); break;
        case kPartSecondaryFrame: ApplyStateStyle(m_secondaryFrame, entry); break;
        default: ApplyStateStyle(m_secondaryStyle, entry); break;
        }
        m_lastAppliedStates[part] = state;
    }
}

bool CUIKeyBinding::SetPartState(int32_t state, uint32_t part)
{
    return SetPartStates(m_partStates, state, part, kAllParts);
}

// Bundles the parts, rectangle, binding and capture handler of one cell, so that both cells run
// through the same code. The pointers refer to members of this row.
CUIKeyBinding::Cell CUIKeyBinding::PrimaryCell()
{
    return {kPartPrimaryFrame, kPartPrimaryText, &m_primaryRect, &m_primaryBinding, &CUIKeyBinding::OnPrimaryCaptured};
}

CUIKeyBinding::Cell CUIKeyBinding::SecondaryCell()
{
    return {kPartSecondaryFrame, kPartSecondaryText, &m_secondaryRect, &m_secondaryBinding,
            &CUIKeyBinding::OnSecondaryCaptured};
}

// Ends a capture, and also serves a cleared binding. The binding is stored before the change
// callback runs, so a callback that reads the row finds the new value.
void CUIKeyBinding::Captured(const Cell& cell, const ChangeCallback& change, App::INPUT_CAPTURE_DATA binding)
{
    PlaySound(m_selectSound);
    *cell.pBinding = binding;
    if (change) {
        change(m_slot, binding);
    }
    SetPartState(kStateIdle, cell.framePart);
    SetPartState(kStateIdle, cell.textPart);
}

void CUIKeyBinding::OnPrimaryCaptured(App::INPUT_CAPTURE_DATA binding)
{
    Captured(PrimaryCell(), m_primaryChange, binding);
}

void CUIKeyBinding::OnSecondaryCaptured(App::INPUT_CAPTURE_DATA binding)
{
    Captured(SecondaryCell(), m_secondaryChange, binding);
}

void CUIKeyBinding::UpdateCell(const Cell& cell, Point2 pointer, bool reachable)
{
    const bool capturing = CellCapturing(cell);
    if (!reachable || !cell.pRect->Contains(pointer)) {
        // A capturing cell stays latched when the pointer leaves it, since the input being waited
        // for need not come from the mouse.
        if (!capturing) {
            SetPartState(kStateIdle, cell.framePart);
            SetPartState(kStateIdle, cell.textPart);
        }
        return;
    }
    const MouseTerms mouse = ReadMouse();
    if (mouse.leftPressed) {
        PlaySound(m_selectSound);
        SetPartState(kStateLatched, cell.framePart);
        SetPartState(kStateLatched, cell.textPart);
        // Copied out because the cell is a temporary in Update and is gone by the time the input
        // arrives. The callback also holds this row's address, so the row must outlive an armed
        // capture.
        const auto captured = cell.captured;
        CInputControls::Get().CaptureNextInput(
            [this, captured](App::INPUT_CAPTURE_DATA binding) { (this->*captured)(binding); }, m_captureDevices);
    } else if (mouse.rightDown) {
        // The binding is cleared once, on the press itself, and reported as an empty binding. The
        // handler sets the cell to idle, so the pressed state is set after it and lasts while the
        // button is held.
        if (mouse.rightPressed) {
            PlaySound(m_backSound);
            *cell.pBinding = App::INPUT_CAPTURE_DATA{};
            (this->*cell.captured)(App::INPUT_CAPTURE_DATA{});
        }
        SetPartState(kStatePressed, cell.framePart);
        SetPartState(kStatePressed, cell.textPart);
    } else if (!capturing) {
        SetPartState(kStateHovered, cell.framePart);
        SetPartState(kStateHovered, cell.textPart);
    }
}

void CUIKeyBinding::Update()
{
    if (m_partStates[kPartCaption] == kStateDisabled) {
        // The caption's state stands for the whole row: disabling it disables both cells as well.
        SetPartState(kStateDisabled, kAllParts);
        return;
    }
    // Runs before the cells are updated, so a cell whose capture is gone does not stay latched and
    // can react again in this same call.
    if (IsCapturing() && !CInputControls::Get().IsCaptureArmed()) {
        // The input table dropped the capture (Escape, focus lost, the page left): the cell keeps its binding.
        for (const Cell& cell : {PrimaryCell(), SecondaryCell()}) {
            if (CellCapturing(cell)) {
                SetPartState(kStateIdle, cell.framePart);
                SetPartState(kStateIdle, cell.textPart);
            }
        }
    }
    const Point2 pointer = PointerPosition();
    const MouseTerms mouse = ReadMouse();
    const bool insideClip = InsideClip(m_clip, pointer);
    const bool held = mouse.leftDown || mouse.rightDown;
    // The latch lets go only when both buttons are up.
    m_clickLatch = (m_clickLatch != 0 && held) ? 1 : 0;

    if (IsCapturing()) {
        SetPartState(kStateLatched, kPartCaption);
    } else if (insideClip && m_clickLatch == 0 && InHitBox(pointer)) {
        SetPartState(mouse.leftDown ? kStatePressed : kStateHovered, kPartCaption);
    } else {
        SetPartState(kStateIdle, kPartCaption);
        // A press outside the hit box latches the row, so dragging onto a cell with the button
        // held does not start a capture.
        m_clickLatch = (m_clickLatch != 0 || mouse.leftPressed || mouse.rightPressed) ? 1 : 0;
    }

    // Worked out after the latch is updated, so a press that has just begun outside the row
    // already counts.
    const bool reachable = insideClip && m_clickLatch == 0;
    UpdateCell(PrimaryCell(), pointer, reachable);
    if (!insideClip) {
        const Cell secondary = SecondaryCell();
        if (!CellCapturing(secondary)) {
            SetPartState(kStateIdle, secondary.framePart);
            SetPartState(kStateIdle, secondary.textPart);
        }
        return;
    }
    UpdateCell(SecondaryCell(), pointer, reachable);
}

void CUIKeyBinding::Layout(const Rect* pClip)
{
    m_clip = pClip;
    MeasureCaption(TextOf(m_caption), pClip);
}

std::u16string CUIKeyBinding::BindingName(App::INPUT_CAPTURE_DATA binding)
{
    return App::InputName(binding.m_kind, binding.m_code);
}

// Places one cell's frame at the right of the given rectangle, then centres the binding's name in
// it. The placed rectangle is written even without a text batch, so the cell can still be clicked.
void CUIKeyBinding::RenderCell(const Rect& place, float offsetX, SpriteParams& frame, TextStyle& style, Rect& out,
                               App::INPUT_CAPTURE_DATA binding)
{
    frame.hAlign = kAlignEnd;
    frame.vAlign = kAlignStart;
    frame.offsetX = offsetX;
    frame.offsetY = 0.0f;
    frame.width = m_cellWidth;
    frame.height = place.h * 0.1f;
    m_frame.m_params = frame;
    m_frame.UpdateSlices(&place, &out);
    if (m_text == nullptr) {
        return;
    }
    style.hAlign = kAlignCentre;
    style.vAlign = kAlignCentre;
    // One size below the caption, taken anew from the caption on each call so it does not keep
    // shrinking.
    style.size = m_style.size - 1.0f;
    style.offsetX = 0.0f;
    style.offsetY = 0.0f;
    m_text->ApplyStyle(style).AddString(BindingName(binding), &out);
}

void CUIKeyBinding::Render(const Rect* pClip)
{
    m_clip = pClip;
    ApplyPartStyles();
    const int32_t captionState = m_partStates[kPartCaption];
    if (m_text != nullptr) {
        // A copy, so the nudge is not added to the stored offset again on every frame.
        TextStyle caption = m_style;
        if (captionState == kStateHovered || captionState == kStatePressed) {
            caption.offsetX += kHoverNudge;
        } else if (captionState == kStateLatched) {
            caption.offsetX += kCapturingNudge;
        }
        m_text->ApplyStyle(caption).AddString(TextOf(m_caption), pClip);
    }
    const float clipX = pClip != nullptr ? pClip->x : CurrentViewport().x;
    // The row's bounds with their hit margins, less 2 pixels at the top and bottom. With y 100,
    // height 30 and margins of 5, the hit area runs from 95 to 135 and the cells from 97 to 133.
    const Rect place{clipX, m_bounds.y - m_hitMargins[1] + 2.0f, m_bounds.w,
                     m_bounds.h + m_hitMargins[1] + m_hitMargins[3] - 4.0f};
    RenderCell(place, m_style.offsetX, m_secondaryFrame, m_secondaryStyle, m_secondaryRect, m_secondaryBinding);
    // The primary cell is offset by one cell width and the gap: a width of 15 units gives 15 * 10
    // + 10 = 160 pixels beyond the secondary cell's offset.
    RenderCell(place, m_cellWidth * 10.0f + m_style.offsetX + kCellGap, m_primaryFrame, m_primaryStyle, m_primaryRect,
               m_primaryBinding);
    // One draw after both cells, because both append their slices to the same sprite.
    m_frame.m_sprite.Draw(kSpritePlain, true);
}

}  // namespace UI
