#pragma once
// The join page's server pinger: one enquiry per server, at most eight in flight, each connecting within 3 s and
// letting the page's reply callback read the host's first messages; the answer arrives through a future the page
// polls. Threads: the main thread queues (Ping) and stops; the worker owns the pending list and calls the callback;
// each connect attempt runs on its own task thread and touches only its own socket.

#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <string>

#include "core/async_task.h"
#include "core/frame_clock.h"
#include "core/locked_queue.h"
#include "core/worker_thread.h"
#include "network/socket_types.h"

namespace Network {

class CNetPing {
public:
    // What the caller hands in for each server: where to store the start time, and its reply buffer.
    struct ExternalData {
        int64_t* m_startNanoseconds = nullptr;
        void* m_reply = nullptr;
    };

    enum Result : int {
        kReplyComplete = 0,
        kReplyFailed = 1,
        kReplyWait = 3,
    };

    using ReplyCallback = std::function<int(uint64_t socket, ExternalData& context, bool& waitingForFirst)>;

    struct Request {
        uint8_t m_connected = 0;
        bool m_waitingForFirst = true;
        float m_elapsed = 0.0f;
        uint64_t m_socket = kNoSocket;
        CAsyncTask<bool> m_connectTask;
        bool m_connectStarted = false;
        std::promise<int> m_answer;
        ExternalData m_context;
        uint32_t m_address = 0;  // IPv4, network order
        uint16_t m_port = 0;
    };

    static constexpr float kTimeLimitSeconds = 3.0f;

    virtual ~CNetPing();
    virtual bool Start();
    // Queue one enquiry; false when no socket can be made for the host (a name that does not resolve included).
    virtual bool Ping(const std::u16string* pHostName, uint16_t port, const ExternalData& context,
                      CAsyncTask<int>& result) = 0;
    virtual SocketResult Read(uint64_t socket, uint8_t* bytes, size_t count) = 0;
    virtual SocketResult Write(uint64_t socket, const uint8_t* bytes, size_t count) = 0;
    virtual void Stop();
    virtual void CloseSocket(uint64_t socket) = 0;

    uint32_t m_socketKind = kSocketStream;
    uint64_t m_maxInFlight = 8;
    ReplyCallback m_onReply;

protected:
    // Start the connect attempt of a request on its own thread.
    virtual void StartConnect(Request& request) = 0;
    // After Stop: let a running attempt finish on its own and close its socket if it connected.
    virtual void AbandonConnect(Request& request) = 0;

    CWakeRecord m_wake;
    CLockedQueue<std::shared_ptr<Request>> m_requests{&m_wake};
    CWorkerThread m_thread;
    std::list<std::shared_ptr<Request>> m_pending;

private:
    void ThreadMain(std::promise<void> finished);
    void Finish(Request& request, int value);
};

}  // namespace Network
