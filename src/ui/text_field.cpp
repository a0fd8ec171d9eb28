/*
 * Drives a framed one-line text entry: Update turns pointer and keys into states for the caption,
 * frame and text parts, and Render turns those states into styles and draws. The frame part's
 * state alone decides whether the field is editing; the other two follow it. Render also stores
 * m_frameRect and m_textRect, which the next Update uses to test the pointer and place the caret,
 * so input acts on what was last drawn. The caret, selection and scroll are shared with the
 * editing methods that HandleKeys leads to.
 */
#include "ui/text_field.h"

#include <algorithm>
#include <cmath>

#include "core/frame_context.h"
#include "core/hash_name.h"
#include "graphics/graphics_api.h"
#include "platform/input.h"
#include "platform/input_controls.h"
#include "platform/platform.h"
#include "platform/service_locator.h"
#include "ui/ui_input.h"
#include "ui/ui_resources.h"
#include "ui/ui_sound.h"

namespace UI {

namespace {

constexpr uint64_t kCaretKey = HashName(std::string_view("ui_caret"));
constexpr uint64_t kCaretReadStencilKey = HashName(std::string_view("ui_caret_rstencil"));
constexpr uint64_t kSpriteKey = HashName(std::string_view("ui_sprite"));
constexpr uint64_t kSpriteReadStencilKey = HashName(std::string_view("ui_sprite_rstencil"));
constexpr uint64_t kSpriteWriteStencilKey = HashName(std::string_view("ui_sprite_wstencil"));

// [state][part]: caption, frame, edited text.
constexpr StateStyle kTextFieldStyles[5][3] = {
    {Grey(1.0f, 0.5f), Grey(1.0f, 0.5f), Grey(1.0f, 0.5f)},
    {Grey(1.0f, 0.9f), Grey(1.0f, 0.65f), Grey(1.0f, 0.9f)},
    {Grey(1.025f, 1.0f), Grey(1.0f, 0.75f), Grey(1.0f, 0.95f)},
    {Grey(1.03f, 1.0f), Grey(1.0f, 1.0f), Grey(1.0f, 1.0f)},
    {Grey(1.03f, 1.0f), Grey(1.0f, 1.0f), Grey(1.0f, 1.0f)},
};

constexpr uint8_t kKeyTab = 9;
constexpr float kHoverNudge = 1.5f;
constexpr float kEditingNudge = 7.5f;

}  // namespace

CUITextField::CUITextField() : m_caption(this)
{
    for (int state = 0; state < 5; ++state) {
        for (int part = 0; part < 3; ++part) {
            m_stateStyles[state][part] = kTextFieldStyles[state][part];
        }
    }
}

float CUITextField::FrameDelta() const
{
    // Before Init there is no frame context, and a delta of zero makes the timers stand still.
    return m_frameContext != nullptr ? m_frameContext->m_frameClock.m_delta : 0.0f;
}

void CUITextField::Init()
{
    m_platform = App::CServiceLocator::Get().m_platform;
    m_input = CInputControls::Get().Device();
    m_frameContext = &App::CFrameContext::Get();
    if (m_captionShown != 0) {
        m_caption.SetKey(m_captionKey);
    }
    // The limit is 64 bits wide and the capacity 32; clamping stops a limit of 2^32 from wrapping
    // to a capacity of 0.
    m_editText.m_capacity = static_cast<uint32_t>(std::min<uint64_t>(m_maxLength, UINT32_MAX));
    CUIResources::Get().ApplyFont(kTextDefault, m_editText);
    m_editText.Init();

    m_caretSprite.m_instanced = 0;
    m_caretSprite.m_textured = 1;
    m_caretSprite.SetMaterial(kCaretKey);
    m_caretSprite.SetReadStencilMaterial(kCaretReadStencilKey);
    m_caretSprite.Init();
    m_selectionSprite.m_instanced = 0;
    m_selectionSprite.m_textured = 0;
    m_selectionSprite.SetMaterial(kSpriteKey);
    m_selectionSprite.SetReadStencilMaterial(kSpriteReadStencilKey);
    m_selectionSprite.SetWriteStencilMaterial(kSpriteWriteStencilKey);
    m_selectionSprite.Init();
    m_frame.m_frameCount = 1;
    m_frame.Init();

    if (!m_defaultText.empty()) {
        m_undo = m_defaultText;
        SetTextValue(m_defaultText);
        Normalise();
    } else {
        // These defaults are set without Normalise, which would turn "0" into empty text because
        // it has no significant digit. They also refill the field when Enter commits it empty.
        if (m_mode == kModeInteger) {
            m_defaultText = u"0";
        } else if (m_mode == kModeDecimal) {
            m_defaultText = u"0.0";
        }
        m_undo = m_defaultText;
        SetTextValue(m_defaultText);
    }
}

void CUITextField::PostInit()
{
    m_editText.PostInit();
    m_caretSprite.PostInit();
    m_selectionSprite.PostInit();
    m_frame.PostInit();
}

void CUITextField::Release()
{
    m_editText.Release();
    m_caretSprite.Release();
    m_selectionSprite.Release();
    m_frame.Release();
}

void CUITextField::Reset()
{
    // A button already held during the reset is ignored until it is let go, because Update clears
    // the latch only once both buttons are up.
    m_clickLatch = 1;
    m_reservedFlag = 0;
    m_frameRect = {};
    m_textRect = {};
    for (int part = 0; part < 3; ++part) {
        // Forgetting the applied states as well makes ApplyPartStyles set every part's style again
        // below.
        m_partStates[part] = kStateUnapplied;
        m_lastAppliedStates[part] = kStateUnapplied;
    }
    m_undo = m_defaultText;
    SetTextValue(m_defaultText);
    m_scroll = 0.0f;
    m_undoSwapped = 0;
    // The caret goes first, because ClearSelection collapses the selection onto it.
    m_caret = 0;
    m_caretOffset = 0.0f;
    ClearSelection();
    // No caret index equals -1, so the next unforced UpdateCaret measures again too.
    m_lastCaret = -1;
    BeginEdit(kAllParts);
    ApplyPartStyles();
    UpdateCaret(true);
}

void CUITextField::SetText(std::u16string_view text)
{
    // The undo copy is the new text as well, so Ctrl+Z cannot bring back what the field held
    // before.
    m_undo = std::u16string(text);
    m_committedText = std::u16string(text);
    SetTextValue(std::u16string(text));
    m_lastCaret = -1;
    m_caret = 0;
    ClearSelection();
}

void CUITextField::SetPart(uint32_t part, int32_t state)
{
    // kAllParts is 4 and is ignored here; only BeginEdit and its loop understand it.
    if (part < 3) {
        m_partStates[part] = state;
    }
}

bool CUITextField::BeginEdit(uint32_t part)
{
    bool changed = false;
    // Unless the field is always editing, this takes the parts out of editing, to idle. The result
    // tells whether a state changed, but the caret or selection work below runs either way.
    const int32_t target = m_alwaysEditing != 0 ? kStateLatched : kStateIdle;
    for (uint32_t p = 0; p < 3; ++p) {
        if ((part == kAllParts || part == p) && m_partStates[p] != target) {
            m_partStates[p] = target;
            changed = true;
        }
    }
    if (m_alwaysEditing != 0) {
        CaretToEnd();
        UpdateCaret(true);
        m_blinkTime = 0.0f;
    } else {
        ClearSelection();
    }
    return changed;
}

void CUITextField::Focus()
{
    m_caret = Shown().size();
    m_lastCaret = -1;
    bool changed = false;
    for (int32_t& state : m_partStates) {
        changed = changed || state != kStateLatched;
        state = kStateLatched;
    }
    // The blink restarts only on a real change, so calling this repeatedly while already editing
    // does not hold the caret lit.
    if (changed) {
        m_blinkTime = 0.0f;
    }
}

void CUITextField::RequestFocus()
{
    BeginEdit(kAllParts);
    m_focusRequest = 1;
}

void CUITextField::Disable()
{
    bool changed = false;
    for (int32_t& state : m_partStates) {
        changed = changed || state != kStateDisabled;
        state = kStateDisabled;
    }
    if (changed) {
        ClearSelection();
    }
}

bool CUITextField::CaretShown() const
{
    // Only the fraction counts: 0.25 shows the caret and 0.75 hides it.
    return IsEditing() && m_blinkTime - std::floor(m_blinkTime) < 0.5f;
}

void CUITextField::CaretToEnd()
{
    m_caret = Shown().size();
}

void CUITextField::Update()
{
    CUIOption::Update();
    // The caption's state stands for the whole field: once it is disabled, the other parts follow
    // and no input is read.
    if (m_partStates[kPartCaption] == kStateDisabled) {
        Disable();
        return;
    }
    if (IsEditing() && m_input != nullptr && m_input->KeyPressed(kKeyTab)) {
        BeginEdit(kAllParts);
        m_focusRequest = 1;
    }

    const Point2 pointer = PointerPosition();
    const MouseTerms mouse = ReadMouse();
    const bool insideClip = InsideClip(m_clip, pointer);
    const bool overFrame = m_frameRect.Contains(pointer);
    // The latch outlives the press that set it until both buttons are up, so a drag that began
    // elsewhere does not start a selection here.
    m_clickLatch = (m_clickLatch != 0 && (mouse.leftDown || mouse.rightDown)) ? 1 : 0;

    bool selectionBegan = false;
    if (insideClip && m_clickLatch == 0 && overFrame) {
        if (m_platform != nullptr) {
            m_platform->SetCursorShape(App::kCursorIBeam);
        }
        // Tested before the single press, so selecting everything wins if both are reported in one
        // frame.
        if (mouse.leftDoubleClicked) {
            SelectAll();
        } else if (mouse.leftPressed) {
            // The sound belongs to the click that starts editing; later clicks only move the
            // caret.
            if (!IsEditing()) {
                PlaySound(m_selectSound);
                SetPart(kPartFrame, kStateLatched);
                m_blinkTime = 0.0f;
            }
            SetPart(kPartText, kStateLatched);
            CaretFromPointer(pointer);
            m_selectionStart = m_caret;
            m_selectionEnd = m_caret;
            m_selectionStartX = CaretX(m_caret);
            m_selectionEndX = m_selectionStartX;
            UpdateCaret(true);
            m_mouseSelecting = 1;
            // Keeps the drag step further down from moving the caret a second time in this frame.
            selectionBegan = true;
        } else if (!mouse.leftDown && !IsEditing()) {
            SetPart(kPartFrame, kStateHovered);
            SetPart(kPartText, kStateHovered);
            m_mouseSelecting = 0;
        }
    } else {
        // A press outside ends editing by changing the frame alone; the block below then sets the
        // text part to idle, and the end of Update handles the caption.
        if (IsEditing() && mouse.leftPressed && m_alwaysEditing == 0) {
            SetPart(kPartFrame, kStateIdle);
            ClearSelection();
        }
        if (!IsEditing() && m_alwaysEditing != 0) {
            Focus();
        }
        if (!IsEditing()) {
            SetPart(kPartFrame, kStateIdle);
            if (m_partStates[kPartText] != kStateIdle) {
                SetPart(kPartText, kStateIdle);
                ClearSelection();
            }
        }
    }

    if (!mouse.leftDown) {
        // A drag in progress keeps extending the selection even when the pointer has left the
        // frame; only the end moves, the start stays where the press was.
        m_mouseSelecting = 0;
    } else if (m_mouseSelecting != 0 && !selectionBegan) {
        CaretFromPointer(pointer);
        m_selectionEnd = m_caret;
        m_selectionEndX = CaretX(m_caret);
    }

    if (IsEditing()) {
        HandleKeys();
        if (m_mouseSelecting != 0) {
            // The caret stays lit for the whole drag.
            m_blinkTime = 0.0f;
        } else {
            m_blinkTime += FrameDelta();
            // CaretShown reads only the fraction, so the wrap just keeps the timer small and
            // precise.
            if (m_blinkTime > 1.0f) {
                m_blinkTime -= 1.0f;
            }
        }
    }

    // Tested afresh, not as an else, because HandleKeys may have ended editing on Enter.
    if (!IsEditing()) {
        if (insideClip && m_clickLatch == 0 && InHitBox(pointer)) {
            if (!mouse.leftDown) {
                SetPart(kPartCaption, kStateHovered);
            }
        } else {
            // A press outside the hit box sets the latch, so dragging into the field with that
            // button held does nothing until it is released.
            m_clickLatch = (m_clickLatch != 0 || mouse.leftPressed || mouse.rightPressed) ? 1 : 0;
            if (m_alwaysEditing != 0) {
                SetPart(kPartCaption, kStateLatched);
                CaretToEnd();
            } else {
                SetPart(kPartCaption, kStateIdle);
                ClearSelection();
            }
        }
    } else if (m_partStates[kPartCaption] != kStateLatched) {
        SetPart(kPartCaption, kStateLatched);
        m_blinkTime = 0.0f;
    }
}

void CUITextField::Layout(const Rect* pClip)
{
    m_clip = pClip;
    if (m_captionShown != 0) {
        MeasureCaption(TextOf(m_caption), pClip);
    }
    // A row 55 high gives (55 - 5) * 0.1 = 5; the floor of 1 keeps the result above zero for very
    // low rows.
    m_lineUnits = std::max(m_bounds.h - 5.0f, 1.0f) * 0.1f;
    // The same place UpdateCaret computes for no text before the caret and no scroll: for 5 line
    // units and ratio 0.9375 it is -(25 - 2.34375) = -22.65625.
    m_caretOffset = -(m_lineUnits * 5.0f - m_caretWidthRatio * 0.5f * m_lineUnits);
}

void CUITextField::ApplyPartStyles()
{
    for (uint32_t part = 0; part < 3; ++part) {
        const int32_t state = m_partStates[part];
        // The range test keeps any state outside disabled to latched from indexing the style
        // table.
        if (state == m_lastAppliedStates[part] || state < kStateDisabled || state > kStateLatched) {
            continue;
        }
        const StateStyle& entry = m_stateStyles[state][part];
        if (part == kPartCaption) {
            ApplyStateStyle(m_style, entry);
        } else if (part == kPartFrame) {
            ApplyStateStyle(m_frameParams, entry);
        } else {
            ApplyStateStyle(m_editStyle, entry);
        }
        m_lastAppliedStates[part] = state;
        // Forced, because a new style can change the measured widths while the caret index stays
        // the same.
        UpdateCaret(true);
    }
}

void CUITextField::Render(const Rect* pClip)
{
    m_clip = pClip;
    ApplyPartStyles();
    const int32_t captionState = m_partStates[kPartCaption];
    if (m_captionShown != 0 && m_text != nullptr) {
        // Works on a copy, so the nudge does not add up in m_style from frame to frame.
        TextStyle caption = m_style;
        if (captionState == kStateHovered || captionState == kStatePressed) {
            caption.offsetX += kHoverNudge;
        } else if (captionState == kStateLatched) {
            caption.offsetX += kEditingNudge;
        }
        m_text->ApplyStyle(caption).AddString(TextOf(m_caption), pClip);
    }

    const float clipX = pClip != nullptr ? pClip->x : CurrentViewport().x;
    // The row and its margins, less 2 at the top and 2 at the bottom: height 50 with margins of 3
    // gives 52. Sprite sizes are a tenth of rectangle units, so the frame gets 5.2.
    const float frameHeight = m_bounds.h + m_hitMargins[1] + m_hitMargins[3] - 4.0f;
    const Rect place{clipX, m_bounds.y - m_hitMargins[1] + 2.0f, m_bounds.w, frameHeight};
    m_frameParams.hAlign = m_captionShown != 0 ? kAlignEnd : kAlignStart;
    m_frameParams.vAlign = kAlignStart;
    m_frameParams.offsetX = m_style.offsetX;
    m_frameParams.offsetY = 0.0f;
    m_frameParams.width = m_frameWidth;
    m_frameParams.height = frameHeight * 0.1f;
    m_frame.m_params = m_frameParams;
    m_frame.UpdateSlices(&place, &m_frameRect);
    m_frame.m_sprite.Draw(kSpritePlain, true);

    // The old width is kept to notice the first draw or a resize; the caret then needs its scroll
    // worked out against the new width.
    const float textWidth = m_textRect.w;
    m_textRect = {m_frameRect.x + m_textMargin, m_frameRect.y, m_frameRect.w - 2.0f * m_textMargin, m_frameRect.h};
    m_editStyle.hAlign = kAlignStart;
    m_editStyle.vAlign = kAlignCentre;
    m_editStyle.offsetX = m_scroll;
    m_editStyle.offsetY = 0.0f;
    m_editStyle.size = m_captionShown != 0 ? m_style.size - 1.0f : m_style.size;
    if (m_textRect.w != textWidth) {
        UpdateCaret(true);
        // UpdateCaret may just have moved the scroll, so the copy in the style is refreshed.
        m_editStyle.offsetX = m_scroll;
    }

    if (CaretShown()) {
        m_caretSprite.m_colour = m_caretColour;
        m_caretSprite.m_hAlign = kAlignStart;
        m_caretSprite.m_vAlign = kAlignCentre;
        m_caretSprite.m_offsetX = m_caretOffset;
        m_caretSprite.m_offsetY = 0.0f;
        m_caretSprite.m_width = m_lineUnits;
        m_caretSprite.m_height = m_lineUnits;
        m_caretSprite.Layout(&m_textRect);
        m_caretSprite.Draw(kSpriteReadStencil, true);
    }

    // The stencil shape covers the text area exactly, so scrolled text never shows beside the frame.
    SpriteParams textArea = m_frameParams;
    textArea.hAlign = kAlignStart;
    textArea.vAlign = kAlignStart;
    textArea.offsetX = 0.0f;
    textArea.offsetY = 0.0f;
    textArea.width = m_textRect.w * 0.1f;
    textArea.height = m_textRect.h * 0.1f;
    textArea.scale = 1.0f;
    m_frame.m_params = textArea;
    // Called without the output rectangle, so m_frameRect keeps the frame's place for the next hit
    // test.
    m_frame.UpdateSlices(&m_textRect);
    m_frame.m_sprite.Draw(kSpriteWriteStencil, true);
    Graphics::CGraphicsAPI* pBackend = Backend();
    if (pBackend != nullptr) {
        pBackend->PushStencilRef();
    }
    m_editText.ApplyStyle(m_editStyle).AddString(Shown(), &m_textRect);

    if (m_selectionStartX != m_selectionEndX) {
        m_selectionSprite.m_colour = m_selectionColour;
        m_selectionSprite.m_hAlign = kAlignStart;
        m_selectionSprite.m_vAlign = kAlignCentre;
        // A selection can run leftward: from 80 to 30 the width is 50 * 0.1 = 5 and the highlight
        // starts at 30 plus the scroll.
        m_selectionSprite.m_width = std::abs(m_selectionEndX - m_selectionStartX) * 0.1f;
        m_selectionSprite.m_height = m_lineUnits;
        m_selectionSprite.m_offsetX = std::min(m_selectionStartX, m_selectionEndX) + m_scroll;
        m_selectionSprite.m_offsetY = 0.0f;
        m_selectionSprite.Layout(&m_textRect);
        m_selectionSprite.Draw(kSpriteReadStencil, true);
    }
    // Drawn after the highlight, so the glyphs lie on top of it, and before the pop, so the
    // stencil still bounds them.
    m_editText.Draw(m_editText.m_readStencilMaterial);
    if (pBackend != nullptr) {
        pBackend->PopStencilRef();
    }
}

}  // namespace UI
