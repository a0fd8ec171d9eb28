#pragma once
// The chat of a running game: the latest lines at the top left of the screen, each shown for 5 s and then faded out
// over 5 s, and a one-line entry field below them while the chat is open (game state 4). The lines themselves are
// the player state's chat lines, which the network fills; this panel ages and trims them, lays them out word-wrapped
// from the newest upward, and commits typed lines to them.
//
// Threads: the main thread. Lines arrive on network threads; the chat lines lock themselves, and the panel reads
// them only through their own calls.

#include <cstdint>

#include "core/object.h"
#include "ui/sprite.h"
#include "ui/sprite_frame.h"
#include "ui/text_field.h"
#include "ui/text_style.h"
#include "ui/ui_text.h"

namespace Audio {
class CAudioSource;
}

namespace Network {
class CVoskNetwork;
}

namespace Actors {

class CChatLines;

class CHUDChatbox : public IObject {
public:
    static constexpr uint32_t kGlyphCapacity = 1024;
    static constexpr uint64_t kMaxTypedUnits = 255;
    // The lines kept are those that fill this height.
    static constexpr float kKeptHeight = 500.0f;
    static constexpr float kMaxPanelWidth = 900.0f;
    static constexpr float kMaxLinesHeight = 500.0f;

    CHUDChatbox() = default;
    ~CHUDChatbox() override = default;

    // The frame, the batch and the entry field (disabled until the chat opens); the announcement texts. The lines
    // must be set before.
    void Init() override;
    void Load() override;
    void Reset() override;
    // Copies the game state, ages and trims the lines, and runs the entry field while the chat is open.
    void Update() override;
    void Render() override;
    void OnResize(App::CPanel*) override { Layout(); }
    void Release() override;

    // The endpoint typed lines and announcements go through (the game's start).
    void SetNetwork(Network::CVoskNetwork* pNetwork);
    // Host: a player joined (event 0) or left (event 1).
    void AnnouncePlayer(uint32_t playerId, int event);
    // The entry field's commit: an empty line keeps the chat open; any other is sent, the field is cleared and
    // the chat closes.
    void SendTypedLine();
    // Line height and kept-line limit from the line style.
    void ComputeLineHeight();
    // Panel, text area and entry field against the viewport. A window too small for the panel leaves it empty
    // rather than negative.
    void Layout();

    uint32_t m_gameState = 0;
    UI::SpriteParams m_frameParams;
    int64_t m_keptLines = 0;
    float m_lineHeight = 0.0f;
    UI::Rect m_panelRect;
    UI::Rect m_textRect;
    UI::TextStyle m_lineStyle;
    UI::CUISpriteFrame m_frame;
    UI::CUIText m_text;
    UI::CUITextField m_entry;
    CChatLines* m_lines = nullptr;  // the player state's chat
    Audio::CAudioSource* m_selectSound = nullptr;  // played on every commit; the audio engine's select when null
};

}  // namespace Actors
