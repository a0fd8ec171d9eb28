// The terminal's screen: its resources, its layout on the viewport and its drawing in the overlay pass.

#include <cmath>
#include <string_view>

#include "audio/audio_source.h"
#include "audio/platform_factory.h"
#include "audio/sound_keys.h"
#include "core/hash_name.h"
#include "graphics/graphics_api.h"
#include "resources/resource_pack.h"
#include "terminal/os_terminal.h"
#include "ui/ui_input.h"
#include "ui/ui_resources.h"
#include "util/local_text.h"

namespace OS {

namespace {

constexpr uint64_t kPanelMaterial = HashName(std::string_view("hud_frame_thick_opaque"));
constexpr uint64_t kPanelWriteStencilMaterial = HashName(std::string_view("ui_frame_32_wstencil"));
// The text starts this far in from the viewport's left and top edges: 20 px of viewport around the panel, 20 px of
// panel around the text.
constexpr float kTextLeft = 40.0f;
constexpr float kTextTop = 40.0f;

// A sound of the screen: not positional, heard through both speakers at full source volume, two voices so that a
// quick second Enter does not cut the first click off.
Audio::CAudioSource* MakeCommandSound(IObject* pOwner, uint64_t sound)
{
    Audio::CAudioSource& source = *CPlatformFactory::Get().CreateAudioSource(pOwner, true);
    source.Configure({.m_volume = 1.0f, .m_panBlend = 1.0f, .m_innerRadius = 1.0f, .m_voiceCount = 2});
    source.m_buffer = Resources::CResourcePack::Get().FindAudioBuffer(sound);
    source.Init();
    return &source;
}

void ReleaseSound(Audio::CAudioSource*& pSource)
{
    if (pSource != nullptr) {
        pSource->Release();  // the source lives in the arena: released, never freed
        pSource = nullptr;
    }
}

}  // namespace

void COSTerminal::Init()
{
    m_commands.Init();
    Util::CLocalText welcome;
    welcome.SetKey(kWelcomeKey);
    if (welcome.m_text != nullptr) {
        m_welcome.assign(welcome.m_text, welcome.m_length);
    }
    m_frame.m_frameCount = 2;  // once into the stencil, once to be seen
    m_frame.m_sprite.SetMaterial(kPanelMaterial);
    m_frame.SetWriteStencilMaterial(kPanelWriteStencilMaterial);
    m_frame.m_params = PanelParams();
    m_frame.Init();
    m_text.m_capacity = kGlyphCapacity;
    UI::CUIResources::Get().ApplySystemFont(UI::kTextDefault, m_text);
    m_text.Init();
    m_enteredSound = MakeCommandSound(this, Audio::kSoundCommandEntered);
    m_invalidSound = MakeCommandSound(this, Audio::kSoundCommandInvalid);
}

void COSTerminal::PostInit()
{
    m_frame.PostInit();
    m_text.PostInit();
    if (m_text.m_font != nullptr) {
        m_text.UpdateScale();
        const float charWidth = static_cast<float>(m_text.m_font->GetGlyph(u'_')->advance) * m_text.m_glyphScale;
        SetMetrics(charWidth, m_text.Ascent() + m_text.Descent());
    }
    Layout();
}

void COSTerminal::Release()
{
    ReleaseSound(m_enteredSound);
    ReleaseSound(m_invalidSound);
    m_text.Release();
    m_frame.Release();
}

void COSTerminal::Start()
{
    StartFor(m_playerName ? m_playerName() : std::u16string());
}

void COSTerminal::Layout()
{
    const UI::Rect viewport = UI::CurrentViewport();
    Layout(viewport.w, viewport.h);
}

UI::SpriteParams COSTerminal::PanelParams() const
{
    UI::SpriteParams params;
    params.hAlign = UI::kAlignCentre;
    params.vAlign = UI::kAlignCentre;
    // Sprite sizes are in units of 10 pixels.
    params.width = m_panelWidth / 10.0f;
    params.height = m_panelHeight / 10.0f;
    // (c - black) x mix + black, black being (0, 0, 0, 1).
    params.colour = {kPanelBase[0] * kTintMix, kPanelBase[1] * kTintMix, kPanelBase[2] * kTintMix,
                     (kPanelBase[3] - 1.0f) * kTintMix + 1.0f};
    return params;
}

void COSTerminal::CaretCell(int32_t& row, int32_t& column) const
{
    const auto columns = static_cast<size_t>(m_columns);
    size_t lineRows = 0;
    for (const CommandLine& line : m_lines) {
        lineRows += line.m_text.empty() ? 1 : (line.m_text.size() + columns - 1) / columns;
    }
    const size_t at = m_prompt.size() + m_caret;
    row = static_cast<int32_t>(lineRows + at / columns);
    column = static_cast<int32_t>(at % columns);
}

void COSTerminal::RenderOverlay()
{
    if (m_open == 0) {
        return;
    }
    m_frame.m_params = PanelParams();
    m_frame.UpdateSlices();
    m_frame.m_sprite.Draw(UI::kSpriteWriteStencil, false);
    Graphics::CGraphicsAPI* pBackend = UI::Backend();
    if (pBackend != nullptr) {
        pBackend->PushStencilRef();
    }
    m_frame.UpdateSlices();
    m_frame.m_sprite.Draw(UI::kSpritePlain, true);

    const auto add = [&](std::u16string_view text, const Colour& colour, int32_t row, int32_t column) {
        UI::TextStyle& style = m_text.m_style;
        style.hAlign = UI::kAlignStart;
        style.vAlign = UI::kAlignStart;
        style.offsetX = kTextLeft + static_cast<float>(column) * m_charWidth;
        // Rows start on whole pixels: at this size the font's thin strokes (the caret's among them) fade away
        // when they fall between two pixel rows.
        style.offsetY = std::floor(kTextTop + static_cast<float>(row) * m_lineHeight);
        style.r = colour[0];
        style.g = colour[1];
        style.b = colour[2];
        style.a = colour[3];
        m_text.AddString(text);
    };
    int32_t row = 0;
    ForEachRow([&](std::u16string_view text, const Colour& colour) { add(text, colour, row++, 0); });
    if (CaretVisible()) {
        int32_t caretRow = 0;
        int32_t caretColumn = 0;
        CaretCell(caretRow, caretColumn);
        add(u"_", kNormalColour, caretRow, caretColumn);
    }
    m_text.Draw(m_text.m_readStencilMaterial);
    if (pBackend != nullptr) {
        pBackend->PopStencilRef();
    }
}

}  // namespace OS
