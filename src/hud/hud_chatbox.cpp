/*
 * Shows the chat lines and, while the game is in its chat state, a framed panel and a field for
 * typing. Init prepares the frame, text and entry, and Load sets the text styles that Reset needs
 * to measure a line and lay out the panel. Update copies the game state into m_gameState, which
 * decides whether Render draws the open or the closed form. Committing the entry calls
 * SendTypedLine, which sends the text and returns the game to play. The line store m_lines is
 * optional and is checked before each use.
 */
#include "hud/hud_chatbox.h"

#include <algorithm>
#include <cmath>

#include "audio/vosk_audio.h"
#include "core/hash_name.h"
#include "game/game_info.h"
#include "graphics/graphics_api.h"
#include "player/chat_lines.h"
#include "ui/ui_input.h"
#include "ui/ui_resources.h"
#include "ui/ui_sound.h"

namespace Actors {

namespace {

constexpr uint64_t kFrameMaterial = HashName(std::string_view("hud_frame"));
constexpr uint64_t kFrameWriteStencilMaterial = HashName(std::string_view("ui_frame_64_wstencil"));
constexpr uint32_t kTextKind = 9;
constexpr float kLineSize = 7.0f;

}  // namespace

void CHUDChatbox::Init()
{
    m_frameParams = UI::SpriteParams{};
    m_frameParams.hAlign = UI::kAlignStart;
    m_frameParams.vAlign = UI::kAlignStart;
    m_frameParams.colour = {0.0f, 0.0f, 0.0f, 1.0f};
    m_frame.m_singleInstanceBuffer = 0;
    m_frame.m_dynamicInstances = 1;
    m_frame.m_frameCount = 2;
    m_frame.m_sprite.SetMaterial(kFrameMaterial);
    m_frame.SetWriteStencilMaterial(kFrameWriteStencilMaterial);
    m_frame.Init();

    m_text.m_capacity = kGlyphCapacity;
    UI::CUIResources::Get().ApplyFont(kTextKind, m_text);
    m_text.Init();

    // The entry keeps a pointer to m_text and its commit callback holds this, so the chatbox must
    // stay at the same address after Init.
    m_entry.m_text = &m_text;
    m_entry.m_captionShown = 0;
    m_entry.m_mode = UI::CUITextField::kModeText;
    m_entry.m_characterClasses = 63;
    m_entry.m_maxLength = kMaxTypedUnits;
    m_entry.m_frame.m_sprite.SetMaterial(kFrameMaterial);
    m_entry.m_frame.SetWriteStencilMaterial(kFrameWriteStencilMaterial);
    for (auto& states : m_entry.m_stateStyles) {
        states[UI::CUITextField::kPartFrame] = UI::Grey(1.0f, 0.0f);
    }
    m_entry.m_commitCallback = [this] { SendTypedLine(); };
    m_entry.Init();
    UI::CUIResources::Get().ApplyFont(kTextKind, m_entry.m_editText);
    m_entry.Disable();
    if (m_lines != nullptr) {
        m_lines->ResolveTexts();
    }
}

void CHUDChatbox::Load()
{
    m_frame.Load();
    m_text.Load();
    m_entry.Load();
    m_lineStyle = UI::TextStyle{};
    m_lineStyle.hAlign = UI::kAlignStart;
    m_lineStyle.vAlign = UI::kAlignEnd;
    m_lineStyle.size = kLineSize;
    m_entry.m_style = UI::TextStyle{};
    m_entry.m_style.hAlign = UI::kAlignStart;
    m_entry.m_style.vAlign = UI::kAlignStart;
    m_entry.m_style.size = kLineSize;
    const float margins[4] = {0.0f, 2.0f, 0.0f, 2.0f};
    std::copy(std::begin(margins), std::end(margins), m_entry.m_hitMargins);
}

void CHUDChatbox::Release()
{
    m_frame.Release();
    m_text.Release();
    m_entry.Release();
}

void CHUDChatbox::Reset()
{
    m_gameState = 0;
    // Layout counts rows by m_lineHeight, so the height is measured first.
    ComputeLineHeight();
    if (m_lines != nullptr) {
        m_lines->Clear();
    }
    Layout();
}

void CHUDChatbox::SetNetwork(Network::CVoskNetwork* pNetwork)
{
    if (m_lines != nullptr) {
        m_lines->SetNetwork(pNetwork);
    }
}

void CHUDChatbox::AnnouncePlayer(uint32_t playerId, int event)
{
    if (m_lines != nullptr) {
        m_lines->AnnouncePlayer(playerId, event);
    }
}

// Needs the style from Load. The division is rounded down, so a kept height of 3.9 lines keeps 3.
void CHUDChatbox::ComputeLineHeight()
{
    m_text.ApplyStyle(m_lineStyle);
    m_lineHeight = m_text.Ascent() + m_text.Descent();
    // Without a font there is no line to keep.
    m_keptLines = m_lineHeight > 0.0f ? static_cast<int64_t>(std::floor(kKeptHeight / m_lineHeight)) : 0;
}

void CHUDChatbox::Layout()
{
    const UI::Rect viewport = UI::CurrentViewport();
    const float width = std::max(std::min(viewport.w / 2.0f - 35.0f, kMaxPanelWidth) - 40.0f, 0.0f);
    const float linesHeight = std::min(viewport.h / 2.0f - 60.0f, kMaxLinesHeight);
    const float rows = m_lineHeight > 0.0f ? std::max(std::floor(linesHeight / m_lineHeight), 0.0f) : 0.0f;
    const float height = std::max(rows * m_lineHeight + 10.0f - 40.0f, 0.0f);
    m_panelRect = {20.0f, 20.0f, width, height};
    m_textRect = {30.0f, 25.0f, std::max(width - 20.0f, 0.0f), std::max(height - 10.0f, 0.0f)};

    m_entry.m_frameWidth = width / 10.0f;
    // The panel ends at height + 20, so the entry starts 2 units beyond it.
    m_entry.m_bounds = {0.0f, height + 22.0f, viewport.w, m_lineHeight + 5.0f};
    m_entry.m_style.offsetX = 20.0f;
    m_entry.Layout(nullptr);
}

void CHUDChatbox::Update()
{
    m_gameState = static_cast<uint32_t>(App::CGameInfo::Get().m_gameState.m_state);
    if (m_lines != nullptr) {
        m_lines->Age(UI::FrameDelta());
        // The clamp comes before the cast because a negative count would turn into a huge size_t
        // and nothing would be trimmed.
        m_lines->Trim(static_cast<size_t>(std::max<int64_t>(m_keptLines, 0)));
    }
    if (m_gameState == App::CGameState::kChat) {
        m_entry.Update();
        // Focus is requested only while the field is not editing, so an edit in progress is not
        // restarted on each update.
        if (!m_entry.IsEditing()) {
            m_entry.Focus();
        }
    } else {
        m_entry.Disable();
    }
}

void CHUDChatbox::SendTypedLine()
{
    // The sound also plays for an empty line, which then returns early and leaves the game in the
    // chat state.
    UI::PlaySound(m_selectSound != nullptr ? m_selectSound : Audio::CVoskAudio::Get().m_menuSelect);
    if (m_entry.m_textValue.empty()) {
        return;
    }
    // The text is handed over before the entry's Reset clears it.
    if (m_lines != nullptr) {
        m_lines->SendTypedLine(m_entry.m_textValue);
    }
    // Text, mask, caret, selection, scroll and undo copy cleared, the part styles applied again.
    m_entry.Reset();
    App::CGameState& state = App::CGameInfo::Get().m_gameState;
    // Only the chat state is replaced, so a different state set in the meantime survives.
    // m_gameState still holds its old value until the next Update.
    if (state.m_state == App::CGameState::kChat) {
        state.m_state = App::CGameState::kPlaying;
        state.ApplyState();
    }
}

void CHUDChatbox::Render()
{
    // Read once, so the stencil push and the later pop stay paired within a frame.
    const bool open = m_gameState == App::CGameState::kChat;
    Graphics::CGraphicsAPI* pBackend = UI::Backend();
    if (open) {
        m_frameParams.width = m_panelRect.w / 10.0f;
        m_frameParams.height = m_panelRect.h / 10.0f;
        m_frame.m_params = m_frameParams;
        m_frame.UpdateSlices(&m_panelRect);
        // This draw marks the panel's shape in the stencil; the lines are later drawn with the
        // material that reads it, which confines them to the panel.
        m_frame.m_sprite.Draw(UI::kSpriteWriteStencil, false);
        if (pBackend != nullptr) {
            pBackend->PushStencilRef();
        }
        m_frame.UpdateSlices(&m_panelRect);
        m_frame.m_sprite.Draw(UI::kSpritePlain, true);
    }

    UI::TextStyle style = m_lineStyle;
    style.offsetX = 0.0f;
    style.offsetY = 0.0f;
    if (m_lines != nullptr) {
        m_lines->ForEachNewestFirst([&](const ChatLine& line) {
            style.r = line.m_colour[0];
            style.g = line.m_colour[1];
            style.b = line.m_colour[2];
            // An open panel shows each line at full opacity; a closed one uses the line's own
            // alpha.
            style.a = open ? 1.0f : line.m_colour[3];
            uint32_t lines = 0;
            m_text.ApplyStyle(style).AddWrappedString(line.m_text.c_str(), lines, &m_textRect);
            // The offset grows by the rows the message took, so older messages stack beyond newer
            // ones: one wrapped to 3 rows of height 8 moves the next by 24.
            style.offsetY += static_cast<float>(lines) * m_lineHeight;
        });
    }

    if (open) {
        m_text.Draw(m_text.m_readStencilMaterial);
        if (pBackend != nullptr) {
            pBackend->PopStencilRef();
        }
        m_entry.Render(nullptr);
    } else {
        // No stencil was written while closed, so the plain material is used.
        m_text.Draw(m_text.m_material);
    }
}

}  // namespace Actors
