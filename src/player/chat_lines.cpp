/*
 * Holds the chat's lines in a queue with the newest at the back, and passes typed lines and
 * announcements to the network. Received, typed and system text all end in PushLine, which takes
 * m_lock itself, so no caller may hold that lock. Whether this program is the host is decided by
 * casting m_network to the server type.
 */
#include "player/chat_lines.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/debug_log.h"
#include "core/utf.h"
#include "network/player_records.h"
#include "network/vosk_network.h"
#include "network/vosk_server.h"
#include "network/wire_bytes.h"
#include "player/life.h"
#include "player/player_pawn.h"
#include "util/local_text.h"

namespace Actors {

namespace {

constexpr int32_t kSystemSender = -1;

// A line as the chat shows it: a peer may send any units, so control characters (which the font cannot draw and
// which would end the drawn text at a zero) go, and the line is cut at the length a player can type, never between
// the two halves of a surrogate pair.
std::u16string ShownText(std::u16string_view text)
{
    std::u16string shown;
    for (char16_t unit : text) {
        if (unit >= 0x20 && (unit < 0x7F || unit > 0x9F)) {
            shown.push_back(unit);
        }
    }
    if (shown.size() > CChatLines::kMaxTypedUnits) {
        size_t cut = CChatLines::kMaxTypedUnits;
        // With 254 plain units followed by a surrogate pair, the last unit kept would be the
        // pair's first half, so the cut moves back to 254.
        if (shown[cut - 1] >= 0xD800 && shown[cut - 1] <= 0xDBFF) {
            --cut;
        }
        shown.resize(cut);
    }
    return shown;
}

std::u16string Resolve(uint64_t key, const std::u16string& fallback)
{
    Util::CLocalText text;
    text.SetKey(key);
    return text.m_text != nullptr ? std::u16string(text.m_text, text.m_length) : fallback;
}

}  // namespace

void CChatLines::ResolveTexts()
{
    // The current texts serve as fallbacks, so a key without a text leaves its announcement as it
    // was.
    SetAnnouncementTexts(Resolve(kJoinTextKey, m_joinText), Resolve(kLeaveTextKey, m_leaveText));
}

void CChatLines::SetAnnouncementTexts(std::u16string joined, std::u16string left)
{
    std::unique_lock lock(m_lock);
    m_joinText = std::move(joined);
    m_leaveText = std::move(left);
}

void CChatLines::PushLine(ChatLine line)
{
    // Logged before the lock is taken, to hold it only for the push, and before the move empties
    // the line.
    DebugLog(kLogInfo, kLogChannelGeneral, "Chat: %s", Util::WideToUtf8(line.m_text).c_str());
    std::unique_lock lock(m_lock);
    m_lines.push_back(std::move(line));
}

void CChatLines::AddPlayerLine(int32_t senderId, const std::u16string& text)
{
    // Has to precede the cast below, which would turn the system sender -1 into the player id
    // 4294967295.
    if (senderId < 0) {
        return;
    }
    const Life::PawnPtr pawn = m_life->FindPlayer(static_cast<uint32_t>(senderId));
    if (pawn == nullptr) {
        return;
    }
    const Life::PawnPtr& local = m_life->LocalPawn();
    const bool own = local != nullptr && local->GetId() == static_cast<uint32_t>(senderId);
    PushLine(ChatLine{ChatLine::kNewTimer, own ? kOwnLineColour : kOtherLineColour,
                      pawn->GetName() + u": " + ShownText(text)});
}

void CChatLines::AddSystemLine(const std::u16string& text)
{
    PushLine(ChatLine{ChatLine::kNewTimer, kSystemLineColour, ShownText(text)});
}

void CChatLines::AnnouncePlayer(uint32_t playerId, int kind)
{
    // The cast also gives null when there is no network, so only a host goes on.
    if (dynamic_cast<Network::CVoskServer*>(m_network) == nullptr) {
        return;
    }
    std::u16string text;
    if (const Life::PawnPtr pawn = m_life->FindPlayer(playerId)) {
        // This lock must end with the block: AddSystemLine locks m_lock exclusively, and the
        // thread would deadlock if it still held it shared.
        std::shared_lock lock(m_lock);
        text = pawn->GetName() + (kind == 0 ? m_joinText : m_leaveText);
    }
    AddSystemLine(text);
    SendLine(kSystemSender, text, Network::kSendAllButTarget, static_cast<int32_t>(playerId));
}

bool CChatLines::SendTypedLine(std::u16string text)
{
    if (text.empty()) {
        return false;
    }
    if (text.size() > kMaxTypedUnits) {
        text.resize(kMaxTypedUnits);
    }
    const Life::PawnPtr& local = m_life->LocalPawn();
    if (local == nullptr) {
        return false;
    }
    const auto id = static_cast<int32_t>(local->GetId());
    // The host never receives its own line, so it shows it here.
    if (dynamic_cast<Network::CVoskServer*>(m_network) != nullptr) {
        AddPlayerLine(id, text);
    }
    SendLine(id, text, Network::kSendAll, -1);
    // True means the line was accepted, not delivered: SendLine quietly does nothing without a
    // network.
    return true;
}

void CChatLines::SendLine(int32_t senderId, const std::u16string& text, int32_t mode, int32_t target)
{
    if (m_network == nullptr) {
        return;
    }
    const std::vector<uint8_t> units = Network::EncodeWireText(text);
    PlayerChatMessagePacket line;
    line.m_senderId = senderId;
    // Counts one unit more than the text holds, so "hi" is sent with 3.
    line.m_units = static_cast<uint32_t>(text.size() + 1);
    line.m_text = units;
    m_network->Send(Network::kMsgChat, &line, mode, target);
}

void CChatLines::Age(float dt)
{
    std::unique_lock lock(m_lock);
    for (ChatLine& line : m_lines) {
        line.m_timer += dt;
        // The alpha is left alone while the timer is negative or zero. At 2.5 it is 1 - 0.2 * 2.5
        // = 0.5, and from 5 on it is 0; the faded line stays in the queue until Trim or Clear
        // removes it.
        if (line.m_timer > 0.0f) {
            line.m_colour[3] = 1.0f - std::clamp(0.2f * line.m_timer, 0.0f, 1.0f);
        }
    }
}

void CChatLines::Trim(size_t keep)
{
    std::unique_lock lock(m_lock);
    while (m_lines.size() > keep) {
        m_lines.pop_front();
    }
}

void CChatLines::Clear()
{
    std::unique_lock lock(m_lock);
    m_lines.clear();
}

size_t CChatLines::Count() const
{
    std::shared_lock lock(m_lock);
    return m_lines.size();
}

void CChatLines::ForEachNewestFirst(const std::function<void(const ChatLine&)>& fn) const
{
    // fn runs with the lock held, so it must not call back into methods that lock, such as
    // PushLine or Trim.
    std::shared_lock lock(m_lock);
    std::for_each(m_lines.rbegin(), m_lines.rend(), fn);
}

}  // namespace Actors
