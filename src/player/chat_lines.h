#pragma once
// The lines of a running game's chat: players' lines under their names, the host's announcements of players who
// join or leave, and the lines the local player types. Lines arrive on the network thread and are aged, trimmed and
// drawn on the main thread; the chat box of the head-up display draws them and commits its entry field here.
//
// Threads: pushes from any thread; ageing, trimming and typed lines on the main thread. m_lock guards the lines:
// changes exclusive, reading shared. The registry and a pawn's
// name are read under their own locks, never while m_lock is held.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <shared_mutex>
#include <string>

#include "network/chat_link.h"

namespace Network {
class CVoskNetwork;
}

namespace Life {
class CLife;
}

namespace Actors {

struct ChatLine {
    static constexpr float kNewTimer = -5.0f;  // fully opaque for 5 s, faded out over the next 5 s

    float m_timer = kNewTimer;
    std::array<float, 4> m_colour = {1.0f, 1.0f, 1.0f, 1.0f};
    std::u16string m_text;
};

inline constexpr std::array<float, 4> kSystemLineColour = {1.0f, 1.0f, 0.5f, 1.0f};
inline constexpr std::array<float, 4> kOwnLineColour = {0.5f, 1.0f, 0.5f, 1.0f};
inline constexpr std::array<float, 4> kOtherLineColour = {1.0f, 1.0f, 1.0f, 1.0f};

class CChatLines final : public Network::IChatLink {
public:
    static constexpr uint64_t kJoinTextKey = 0x4b69899406dbe5d0;
    static constexpr uint64_t kLeaveTextKey = 0xfed82209e7833130;
    static constexpr size_t kMaxTypedUnits = 255;

    // The registry whose pawns name the senders.
    explicit CChatLines(Life::CLife* pLife) : m_life(pLife) {}

    // The endpoint typed lines and announcements go through; null (no game) sends nothing.
    void SetNetwork(Network::CVoskNetwork* pNetwork) { m_network = pNetwork; }
    // The join and leave texts from the localised table (main thread, once the table is loaded).
    void ResolveTexts();
    void SetAnnouncementTexts(std::u16string joined, std::u16string left);

    void PushLine(ChatLine line);
    // Network::IChatLink
    void AddPlayerLine(int32_t senderId, const std::u16string& text) override;
    void AddSystemLine(const std::u16string& text) override;

    // Host: "<name> joined the game" (kind 0) or "... left the game" (kind 1) shown here and sent from sender -1 to
    // every client but that player; a player no longer registered gives an empty line, which every receiver ignores.
    void AnnouncePlayer(uint32_t playerId, int kind);
    // The local player's line: false for an empty one (nothing sent). The host shows it at once; a client shows it
    // when the host sends it back. Longer lines are cut to kMaxTypedUnits.
    bool SendTypedLine(std::u16string text);

    // Main thread, once a frame: each line's timer runs on and its alpha follows (1 until 5 s, 0 from 10 s).
    void Age(float dt);
    // The oldest lines go until at most keep remain.
    void Trim(size_t keep);
    void Clear();
    size_t Count() const;
    // fn(line) from the newest to the oldest, under the shared lock.
    void ForEachNewestFirst(const std::function<void(const ChatLine&)>& fn) const;

private:
    void SendLine(int32_t senderId, const std::u16string& text, int32_t mode, int32_t target);

    Life::CLife* m_life;
    Network::CVoskNetwork* m_network = nullptr;
    mutable std::shared_mutex m_lock;
    std::deque<ChatLine> m_lines;
    std::u16string m_joinText = u" joined the game";
    std::u16string m_leaveText = u" left the game";
};

}  // namespace Actors
