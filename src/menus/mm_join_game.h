#pragma once
// The join-game page: the saved servers, each pinged in the background and shown with whether it answers and runs
// this program's version, the quality of the connection as one to three dots, its players and whether it asks for
// a password. From here the player joins a server (through the connecting page), adds, edits or removes entries,
// or pings every server again.
//
// Threads: the pinger's worker calls OnPingReply, which writes only into the answer block of its own request; the
// main thread reads a block only once its request's result is ready. A row pinged again gets a new block, and the
// old one is kept until its request is over, so a late answer never lands in a reused row.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/async_task.h"
#include "menus/main_menu_layer.h"
#include "menus/menu.h"
#include "network/net_ping.h"
#include "ui/button.h"
#include "ui/container.h"
#include "ui/data_box.h"
#include "ui/label.h"
#include "ui/sprite_frame.h"
#include "ui/text_style.h"
#include "util/local_text.h"

namespace App {

struct ServerEntry;
class CGameServerList;

class CMMJoinGame final : public CMenuLayer<MainMenuLayer> {
public:
    static constexpr uint64_t kTitleKey = 0x90803b17757b442aull;
    static constexpr uint64_t kBackKey = 0x4e71c3e6fa3040f6ull;
    static constexpr uint64_t kRefreshKey = 0xa1ed58cf61a056b7ull;
    static constexpr uint64_t kJoinKey = 0x97929363ea01baacull;
    static constexpr uint64_t kEditKey = 0x11fe4c7b918f05d8ull;
    static constexpr uint64_t kAddKey = 0x25c754ed85c57cf7ull;
    static constexpr uint64_t kRemoveKey = 0xadc6afa7bc885d7cull;
    static constexpr uint64_t kRemoveQuestionKey = 0x5cfd6f39526cc3f3ull;
    static constexpr uint64_t kWaitingKey = 0xcf4e21e0644e0ce7ull;
    static constexpr uint64_t kOnlineKey = 0x3472e3c6fe51eb3aull;
    static constexpr uint64_t kOtherVersionKey = 0xcfd9ca65d9a0b534ull;
    static constexpr uint64_t kNoAnswerKey = 0x5050b14f9fe90838ull;
    static constexpr uint32_t kServerInfoSize = 23;

    enum RowState : int32_t { kStateNone = 0, kWaiting = 1, kAnswered = 2, kNoAnswer = 3 };

    // What one ping's reply callback fills: the header being read, the header accepted with a body, the server's
    // information record, the ping, and the time the pinger began connecting.
    struct PingAnswer {
        uint8_t m_header[8] = {};
        uint32_t m_acceptedType = 0;
        uint32_t m_acceptedLength = 0;
        uint8_t m_body[kServerInfoSize] = {};
        uint32_t m_pingMilliseconds = 0;
        int64_t m_startNanoseconds = 0;
    };

    // One ping in flight: its answer block and the pinger's result for it (1 answered, 0 not).
    struct PingRequest {
        PingAnswer m_answer;
        CAsyncTask<int> m_task;
    };

    class ServerData : public IObject {
    public:
        ServerData();
        ~ServerData() override = default;

        // Waiting again, with the waiting status; the ping itself is the page's to start.
        void Reset() override;
        // The ping's result into the state, the status when the state changed, and the waiting dots.
        void Update() override;
        void SetStatus();

        UI::CUIDataBox<2> m_row;
        ServerEntry* m_entry = nullptr;
        std::unique_ptr<PingRequest> m_ping;
        uint8_t m_unreachable = 0;  // the ping could not even be started
        uint8_t m_bars = 1;
        uint8_t m_dots = 0;
        float m_dotTimer = 0.0f;
        int32_t m_state = kWaiting;
        int32_t m_shownState = kStateNone;
        Util::CLocalText m_statusText;
    };

    CMMJoinGame(IObject* pMenu, CMenuLayer* pParent);
    // The pinger's worker writes into this page's answer blocks: it is stopped before any of them goes.
    ~CMMJoinGame() override;

    // The pinger (not started), the frames, the list, the title, the buttons and the version style.
    void Init() override;
    void Load() override;
    void Release() override;
    void OnResize(CPanel* pPanel) override;
    void OnEnter(int32_t previous) override;
    void OnLeave(int32_t next) override;
    bool Update(int32_t* pNext, ConfirmInfo* pRequest) override;
    void Render() override;

    void RebuildServerRows(bool keepLast);
    void SelectRow(int32_t index);
    void ActivateRow(int32_t index);
    void StartPing(ServerData& row);
    // The pinger's callback on its worker thread: 3 keep waiting, 1 failed, 0 answered.
    int OnPingReply(uint64_t socket, Network::CNetPing::ExternalData& context, bool& waitingForFirst);
    void RemoveSelectedServer();

    uint8_t m_activate = 0;
    int32_t m_selectedRow = -1;
    UI::CUILabel m_title;
    std::vector<std::unique_ptr<ServerData>> m_rows;  // the first m_rowCount are shown; the rest wait for reuse
    size_t m_rowCount = 0;
    UI::CUISpriteFrame m_rowFrames;
    UI::CUISpriteFrame m_highlight;
    UI::CUIButton m_back;
    UI::CUIButton m_refresh;
    UI::CUIButton m_join;
    UI::CUIButton m_edit;
    UI::CUIButton m_add;
    UI::CUIButton m_remove;
    UI::CUIContainer m_list;
    std::unique_ptr<Network::CNetPing> m_pinger;
    UI::TextStyle m_versionStyle;
    CGameServerList* m_servers = nullptr;
    // Requests of rows pinged again while still in flight, kept until they are over.
    std::vector<std::unique_ptr<PingRequest>> m_retired;

private:
    ServerData* SelectedData() const;
    void StopPinger();
};

}  // namespace App
