/*
 * Keeps one row per saved server and turns ping results into what the row shows. OnEnter loads the
 * list, starts the pinger and rebuilds the rows; StartPing gives each row's request a fresh answer
 * block. The worker fills that block through OnPingReply, and on each frame Update lets the shown
 * rows poll their tasks and rewrite their status on a change. Rows point into
 * m_servers->m_entries, so a change to that list has to be followed by RebuildServerRows. The
 * pinger must stop before answer blocks in use are destroyed.
 */
#include "menus/mm_join_game.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <span>
#include <string>

#include "core/debug_log.h"
#include "core/version.h"
#include "game/game_info.h"
#include "menus/form_values.h"
#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"
#include "network/connection_records.h"
#include "network/net_ping_posix.h"
#include "network/packet.h"
#include "network/wire_bytes.h"
#include "ui/option.h"
#include "ui/ui_input.h"

namespace App {

namespace {

// The acknowledgement does not change the row's answer, so a socket that keeps refusing it is not waited on.
constexpr int kAcknowledgeAttempts = 3;
constexpr UI::Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr UI::Colour kGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr UI::Colour kAmber{1.0f, 0.8f, 0.0f, 1.0f};
constexpr UI::Colour kRed{1.0f, 0.0f, 0.0f, 1.0f};


// The version record of a protocol version read as one little-endian word.
VersionRecord VersionOf(uint64_t version)
{
    // From the lowest byte up: suffix, patch, two bytes of major, four bytes of minor. For example
    // 0x0000000200010361 gives suffix 'a' (0x61), patch 3, major 1 and minor 2.
    VersionRecord record;
    record.m_suffix = static_cast<char>(version & 0xFF);
    record.m_patch = static_cast<uint8_t>(version >> 8);
    record.m_major = static_cast<uint16_t>(version >> 16);
    record.m_minor = static_cast<int32_t>(static_cast<uint32_t>(version >> 32));
    return record;
}

int64_t NowNanoseconds()
{
    // A steady clock doesn't jump when the system time is set, which would distort a ping. The
    // start stamp subtracted in OnPingReply has to come from the same clock.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CMMJoinGame::ServerData::ServerData() : m_statusText(this) {}

void CMMJoinGame::ServerData::Reset()
{
    m_state = kWaiting;
    // Update never sets kStateNone, so the next Update sees a difference and writes the status
    // whatever state it finds.
    m_shownState = kStateNone;
    m_unreachable = 0;
    m_bars = 1;
    m_dots = 0;
    m_dotTimer = 0.0f;
    SetStatus();
}

void CMMJoinGame::ServerData::SetStatus()
{
    UI::DataBoxValue& status = m_row.m_values[0];
    UI::DataBoxValue& detail = m_row.m_values[1];
    Network::ServerInfoPacket info;
    // Without an answer the record keeps its defaults; the version comparison is still made, but
    // the cases that use it need kAnswered.
    if (m_state == kAnswered && m_ping != nullptr) {
        info.Read(std::span<const uint8_t>(m_ping->m_answer.m_body, kServerInfoSize));
    }
    const bool sameVersion = info.m_version == Network::ProtocolVersion;
    uint64_t key = kWaitingKey;
    status.colour = kWhite;
    detail.colour = kWhite;
    detail.text.clear();
    switch (m_state) {
    case kAnswered:
        key = sameVersion ? kOnlineKey : kOtherVersionKey;
        status.colour = sameVersion ? kGreen : kAmber;
        // A server with 3 of 8 players and a join password reads "3/8 PWD". With another protocol
        // version its version text takes the place of the player count.
        detail.text = sameVersion ? DecimalText(info.m_players) + u"/" + DecimalText(info.m_maxPlayers) +
                                        (info.m_joinPasswordFlag != 0 ? u" PWD" : u"")
                                  : VersionToString(VersionOf(info.m_version));
        break;
    case kNoAnswer:
        key = kNoAnswerKey;
        status.colour = kRed;
        detail.colour = kRed;
        break;
    default:
        break;
    }
    m_statusText.SetKey(key);
    status.text = std::u16string(UI::TextOf(m_statusText));
    if (m_state == kAnswered && sameVersion) {
        status.text += u" (" + std::u16string(m_bars, u'.') + u")";
    }
}

// Runs once a frame for a shown row. A ping that could not be started outranks the task, and a
// missing request counts as waiting. The texts are rebuilt on a change of state, apart from the
// waiting dots, which move on a timer.
void CMMJoinGame::ServerData::Update()
{
    if (m_unreachable != 0) {
        m_state = kNoAnswer;
    } else if (m_ping == nullptr) {
        m_state = kWaiting;
    } else {
        switch (m_ping->m_task.Poll()) {
        case CAsyncTask<int>::kPending:
            m_state = kWaiting;
            break;
        // The result is taken in this state alone. Later polls fall through to the default case,
        // which leaves the state decided here in place.
        case CAsyncTask<int>::kJustReady:
            if (m_ping->m_task.Take() != 0) {
                m_state = kAnswered;
                // Maps 0 to 250 ms onto three to one dots: 0 ms gives 3, 100 ms gives a share of
                // 0.4 and 2.2, rounded to 2, and 250 ms or more gives 1.
                const float share = std::clamp(static_cast<float>(m_ping->m_answer.m_pingMilliseconds) / 250.0f,
                                               0.0f, 1.0f);
                m_bars = static_cast<uint8_t>(std::lround(3.0f - share * 2.0f));
            } else {
                m_state = kNoAnswer;
            }
            break;
        default:
            break;
        }
    }
    if (m_state != m_shownState) {
        SetStatus();
        m_shownState = m_state;
    }
    if (m_state != kWaiting) {
        m_dots = 0;
        m_dotTimer = 0.0f;
        return;
    }
    m_dotTimer += UI::FrameDelta();
    // Subtracting the half second instead of zeroing keeps the remainder: two frames of 0.3 s
    // reach 0.6, add a dot and carry 0.1 over. The text is rebuilt from m_statusText, so the dots
    // cycle through 1, 2, 3 and 0 without piling up.
    if (m_dotTimer > 0.5f) {
        m_dots = static_cast<uint8_t>((m_dots + 1) % 4);
        m_dotTimer -= 0.5f;
        m_row.m_values[0].text = std::u16string(UI::TextOf(m_statusText)) + std::u16string(m_dots, u'.');
    }
}

CMMJoinGame::CMMJoinGame(IObject* pMenu, CMenuLayer* pParent)
    : CMenuLayer(pMenu, kMainJoinGame, pParent), m_servers(&CGameInfo::Get().m_serverList)
{
}

void CMMJoinGame::Init()
{
    m_pinger = std::make_unique<Network::CNetPingPosix>();
    m_pinger->m_maxInFlight = 8;
    // The callback captures this page, so the worker must not outlive it; Release and the
    // destructor both go through StopPinger.
    m_pinger->m_onReply = [this](uint64_t socket, Network::CNetPing::ExternalData& context, bool& waiting) {
        return OnPingReply(socket, context, waiting);
    };

    SetUpRowList(m_list, m_rowFrames, m_highlight);

    SetUpLabel(m_title, kTitleKey, SmallBatch(), UI::kAlignStart, UI::kAlignStart, 10.0f, 50.0f, 35.0f);
    m_versionStyle = VersionStyle(UI::kAlignStart, 50.0f, 35.0f);
    SetUpCaptionButton(m_back, kBackKey, UI::kAlignStart, 50.0f);
    SetUpCaptionButton(m_refresh, kRefreshKey, UI::kAlignStart, 0.0f);
    SetUpCaptionButton(m_join, kJoinKey, UI::kAlignEnd, 50.0f);
    SetUpCaptionButton(m_edit, kEditKey, UI::kAlignEnd, 0.0f);
    SetUpCaptionButton(m_add, kAddKey, UI::kAlignEnd, 0.0f);
    SetUpCaptionButton(m_remove, kRemoveKey, UI::kAlignEnd, 0.0f);
    // PlaceLeftward just adds up insets, so it also serves buttons anchored left, which then run
    // rightward. With a back button 60 wide, refresh lands at 50 + 60 + 25 = 135. The zero insets
    // given above are placeholders that it replaces.
    UI::CUIButton* const left[] = {&m_back, &m_refresh};
    const float leftGaps[] = {0.0f, 25.0f};
    PlaceLeftward(left, leftGaps, 2);
    UI::CUIButton* const right[] = {&m_join, &m_edit, &m_add, &m_remove};
    const float rightGaps[] = {0.0f, 25.0f, 25.0f, 50.0f};
    PlaceLeftward(right, rightGaps, 4);
}

void CMMJoinGame::Load()
{
    PostInitRowList(m_list, m_rowFrames, m_highlight);
}

void CMMJoinGame::StopPinger()
{
    // The pinger is null before Init and after Release, and the destructor may come after either.
    if (m_pinger != nullptr) {
        m_pinger->Stop();
    }
    // The worker has left: no answer block is written any more.
    m_retired.clear();
}

CMMJoinGame::~CMMJoinGame() { StopPinger(); }

void CMMJoinGame::Release()
{
    StopPinger();
    m_pinger.reset();
    ReleaseRowList(m_list, m_rowFrames, m_highlight);
}

void CMMJoinGame::OnResize(CPanel* /*pPanel*/)
{
    m_list.Layout();
    for (UI::CUIButton* pButton : {&m_back, &m_refresh, &m_join, &m_edit, &m_add, &m_remove}) {
        pButton->Layout();
    }
}

void CMMJoinGame::OnEnter(int32_t previous)
{
    // The order matters: the rows are built from the loaded entries, and building them already
    // sends pings through the started pinger.
    m_servers->Load();
    if (m_pinger != nullptr) {
        m_pinger->Start();
    }
    for (UI::CUIButton* pButton : {&m_back, &m_refresh, &m_join, &m_edit, &m_add, &m_remove}) {
        pButton->Reset();
    }
    m_list.Reset();
    // Coming back from editing, a question or a notice keeps the selection. After adding, the
    // rebuild picks the last row, where the new entry was appended; from elsewhere the first row
    // is selected.
    const bool keep = previous == kMainEditServer || previous == kMainConfirm || previous == kMainNotice;
    if (!keep) {
        m_selectedRow = 0;
    }
    RebuildServerRows(previous == kMainAddServer);
    m_activate = 0;
}

void CMMJoinGame::OnLeave(int32_t /*next*/)
{
    StopPinger();
}

void CMMJoinGame::RebuildServerRows(bool keepLast)
{
    m_list.m_rows.clear();
    m_rowCount = 0;
    const bool hidden = CGameInfo::Get().m_settings.m_gameplay.m_pending.m_hideAddresses != 0;
    for (ServerEntry& entry : m_servers->m_entries) {
        // Row objects are reused and grow in number only when there are more entries than ever
        // before. Each is held by pointer, so the addresses given to m_list stay valid when the
        // vector reallocates.
        if (m_rowCount == m_rows.size()) {
            m_rows.push_back(std::make_unique<ServerData>());
        }
        ServerData& data = *m_rows[m_rowCount];
        const int32_t index = static_cast<int32_t>(m_rowCount++);
        data.m_entry = &entry;
        UI::CUIDataBox<2>& row = data.m_row;
        row.m_lines[0].text = entry.m_name + u" (User: " + entry.m_userName + u")";
        row.m_lines[0].style.size = 7.5f;
        row.m_lines[1].text = hidden ? std::u16string(u"IP Hidden") : entry.m_address + u":" + DecimalText(entry.m_port);
        row.m_lines[1].style.size = 6.5f;
        row.m_values[0].size = 7.0f;
        row.m_values[1].size = 6.5f;
        row.m_frame = &m_rowFrames;
        row.m_rowIndex = index;
        row.m_clickCallback = [this](int32_t i) { SelectRow(i); };
        row.m_doubleClickCallback = [this](int32_t i) { ActivateRow(i); };
        row.Reset();
        m_list.m_rows.push_back(&row);
        // Comes after m_entry is set, since the ping takes its address and port from there.
        StartPing(data);
    }
    const int32_t count = static_cast<int32_t>(m_rowCount);
    // Keeps the selection in range: with two entries left, a selection of 2 becomes 1, and an
    // empty list gives -1, which means no selection.
    if (keepLast || m_selectedRow >= count) {
        m_selectedRow = count - 1;
    }
    m_list.m_selectedRow = m_selectedRow;
    m_list.Relayout();
    if (m_selectedRow >= 0) {
        UI::CUIDataBox<2>& row = m_rows[static_cast<size_t>(m_selectedRow)]->m_row;
        // Row states were just reset, so the selected one is marked pressed again, and its own
        // callback brings both selection indices into line.
        row.m_state = UI::kStatePressed;
        row.m_clickCallback(m_selectedRow);
    }
    for (UI::CUIButton* pButton : {&m_join, &m_edit, &m_remove}) {
        EnableButton(*pButton, count != 0);
    }
}

void CMMJoinGame::SelectRow(int32_t index)
{
    // The bounds check matters because the old selection may lie beyond the rows now shown.
    if (index != m_selectedRow && m_selectedRow >= 0 && static_cast<size_t>(m_selectedRow) < m_rowCount) {
        m_rows[static_cast<size_t>(m_selectedRow)]->m_row.m_state = UI::kStateIdle;
    }
    m_selectedRow = index;
    m_list.m_selectedRow = index;
}

void CMMJoinGame::ActivateRow(int32_t index)
{
    // Only leaves a mark: the change of page has to be returned from Update, which picks it up and
    // clears it.
    m_activate = 1;
    m_selectedRow = index;
}

void CMMJoinGame::StartPing(ServerData& row)
{
    row.Reset();
    // A request still in flight keeps its answer block until it is over; its late answer then goes nowhere.
    if (row.m_ping != nullptr && row.m_ping->m_task.Poll() == CAsyncTask<int>::kPending &&
        row.m_ping->m_task.m_future.valid()) {
        m_retired.push_back(std::move(row.m_ping));
    }
    // Each request is allocated on its own, so the pointers put into the context below stay valid
    // when the request later moves to m_retired.
    row.m_ping = std::make_unique<PingRequest>();
    Network::CNetPing::ExternalData context;
    context.m_startNanoseconds = &row.m_ping->m_answer.m_startNanoseconds;
    context.m_reply = &row.m_ping->m_answer;
    // The checks run left to right, so the entry is read only when both it and the pinger exist. A
    // failure of any of them marks the row unreachable, which Update shows as no answer.
    if (m_pinger == nullptr || row.m_entry == nullptr ||
        !m_pinger->Ping(&row.m_entry->m_address, row.m_entry->m_port, context, row.m_ping->m_task)) {
        DebugLog(kLogWarning, kLogChannelNetwork, "Failed to create a ping to server!");
        // An address that does not resolve names no server that could answer.
        row.m_unreachable = 1;
    }
}

// Reads one reply over several calls. While m_acceptedLength is 0 a header is expected; an
// accepted information header sets it to 23, and from then on the calls read the body. Running out
// of data returns kReplyWait, so the answer block carries the progress from call to call.
int CMMJoinGame::OnPingReply(uint64_t socket, Network::CNetPing::ExternalData& context, bool& waitingForFirst)
{
    PingAnswer& answer = *static_cast<PingAnswer*>(context.m_reply);
    if (answer.m_acceptedLength == 0) {
        const Network::SocketResult read = m_pinger->Read(socket, answer.m_header, sizeof(answer.m_header));
        if (read == Network::kSocketNothingYet) {
            return Network::CNetPing::kReplyWait;
        }
        if (read != Network::kSocketDone) {
            return Network::CNetPing::kReplyFailed;
        }
        const uint32_t type = Network::GetU32(answer.m_header);
        const uint32_t length = Network::GetU32(answer.m_header + 4);
        if (type == Network::kMsgPing) {
            // A ping message shows that the server is there but carries nothing to keep, so the
            // next call reads another header into the same buffer.
            waitingForFirst = false;
            return Network::CNetPing::kReplyWait;
        }
        // The information record has one size; a longer or shorter body is no answer of this game.
        if (type == Network::kMsgServerInfo && length == kServerInfoSize) {
            answer.m_acceptedType = type;
            // The check against kServerInfoSize also bounds the later read, which takes this
            // length as the size to put into m_body.
            answer.m_acceptedLength = length;
            std::fill(std::begin(answer.m_body), std::end(answer.m_body), uint8_t{0});
            return Network::CNetPing::kReplyWait;
        }
        return Network::CNetPing::kReplyFailed;
    }
    const Network::SocketResult read = m_pinger->Read(socket, answer.m_body, answer.m_acceptedLength);
    if (read == Network::kSocketNothingYet) {
        return Network::CNetPing::kReplyWait;
    }
    if (read != Network::kSocketDone) {
        return Network::CNetPing::kReplyFailed;
    }
    uint8_t acknowledge[8] = {};
    // A bare header of eight bytes: the message type and a body length of 0.
    Network::CWireWriter(acknowledge).U32(Network::kMsgEnquiryDone).U32(0);
    for (int attempt = 0; attempt < kAcknowledgeAttempts; ++attempt) {
        if (m_pinger->Write(socket, acknowledge, sizeof(acknowledge)) == Network::kSocketDone) {
            break;
        }
    }
    // The server reports its own delay at byte 11 of the body, and it is taken off the measured
    // time: 180 ms elapsed with a delay of 30 gives a ping of 150. A delay longer than the elapsed
    // time gives 0 instead of wrapping around in the unsigned result.
    const int64_t elapsed = (NowNanoseconds() - answer.m_startNanoseconds) / 1000000;
    const int64_t delay = Network::GetU32(answer.m_body + 11);
    answer.m_pingMilliseconds = static_cast<uint32_t>(elapsed < delay ? 0 : std::min<int64_t>(elapsed - delay, UINT32_MAX));
    DebugLog(kLogWarning, kLogChannelNetwork, "Server Ping: %d, Server Delay: %d",
             static_cast<int>(answer.m_pingMilliseconds), static_cast<int>(delay));
    return Network::CNetPing::kReplyComplete;
}

CMMJoinGame::ServerData* CMMJoinGame::SelectedData() const
{
    if (m_selectedRow < 0 || static_cast<size_t>(m_selectedRow) >= m_rowCount) {
        return nullptr;
    }
    return m_rows[static_cast<size_t>(m_selectedRow)].get();
}

bool CMMJoinGame::Update(int32_t* pNext, ConfirmInfo* pRequest)
{
    m_list.Update();
    for (size_t i = 0; i < m_rowCount; ++i) {
        m_rows[i]->Update();
    }
    // Retired requests are dropped once their tasks are no longer pending, for only then has the
    // worker finished with their answer blocks.
    std::erase_if(m_retired, [](const std::unique_ptr<PingRequest>& request) {
        return request->m_task.Poll() != CAsyncTask<int>::kPending;
    });

    // Looked up after the list's update, so a selection made during it already counts.
    ServerData* pSelected = SelectedData();
    // The mark is cleared as it is read, so one double-click leads to one join. It also skips the
    // join button's input and the select sound.
    const bool activate = m_activate != 0;
    m_activate = 0;
    if (activate || m_join.UpdateInput()) {
        if (!activate) {
            PlaySelectSound();
        }
        if (pSelected != nullptr) {
            m_servers->m_selected = pSelected->m_entry;
            *pNext = kMainConnecting;
            return true;
        }
    }
    // UpdateInput stands first so that the button handles its input even when no row is selected.
    if (m_edit.UpdateInput() && pSelected != nullptr) {
        PlaySelectSound();
        m_servers->m_selected = pSelected->m_entry;
        *pNext = kMainEditServer;
        return true;
    }
    if (m_add.UpdateInput()) {
        PlaySelectSound();
        *pNext = kMainAddServer;
        return true;
    }
    if (m_remove.UpdateInput() && pSelected != nullptr) {
        PlaySelectSound();
        *pNext = kMainConfirm;
        // Nothing is removed here: the entry goes when the question is answered with yes, and both
        // answers lead back to this page.
        pRequest->m_messageKey = kRemoveQuestionKey;
        pRequest->SetCallbacks([this] { RemoveSelectedServer(); }, nullptr);
        pRequest->m_yesPage = kMainJoinGame;
        pRequest->m_noPage = kMainJoinGame;
    }
    if (m_refresh.UpdateInput()) {
        PlaySelectSound();
        // Pings the existing rows again without rebuilding them, so the selection and the entries
        // stay as they are.
        for (size_t i = 0; i < m_rowCount; ++i) {
            StartPing(*m_rows[i]);
        }
    }
    if (m_back.UpdateInput() || IsBackActive()) {
        PlayBackSound();
        *pNext = ParentId();
        return true;
    }
    return false;
}

void CMMJoinGame::RemoveSelectedServer()
{
    // Row indices and entry indices agree because RebuildServerRows makes one row per entry in the
    // same order. The range is checked against the entries, since those are what is erased.
    if (m_selectedRow < 0 || static_cast<size_t>(m_selectedRow) >= m_servers->m_entries.size()) {
        return;
    }
    auto entry = std::next(m_servers->m_entries.begin(), m_selectedRow);
    // Compared before the erase, while the iterator is still valid, so that m_selected doesn't
    // keep pointing at the removed entry.
    if (m_servers->m_selected == &*entry) {
        m_servers->m_selected = nullptr;
    }
    m_servers->m_entries.erase(entry);
    m_servers->Save();
    // Erasing moves the later entries down, so the rows' entry pointers have to be set anew. The
    // selection keeps its index, or moves to the new last row if the last one was removed.
    RebuildServerRows(false);
}

void CMMJoinGame::Render()
{
    m_title.Render(nullptr);
    m_list.Render();
    for (UI::CUIButton* pButton : {&m_back, &m_refresh, &m_join, &m_edit, &m_add, &m_remove}) {
        pButton->Render();
    }
    // In the small batch: the list's own batch is drawn clipped to its frame, which the version line lies outside.
    DrawVersionText(m_versionStyle, SmallBatch());
    // A selection of -1 draws the row frames without the highlight.
    DrawRowFrames(m_rowFrames, m_highlight, m_selectedRow >= 0);
}

}  // namespace App
