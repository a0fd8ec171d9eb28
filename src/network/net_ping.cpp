/*
 * Runs the server enquiries on one worker thread. A request moves from the locked queue to
 * m_pending, through its connect attempt and then, pass after pass, through the reply callback,
 * until Finish answers its promise with 1 or 0 and drops it. m_pending has no lock: it belongs to
 * the worker while that runs, so Stop ends the thread before touching the list.
 */
#include "network/net_ping.h"

#include <chrono>
#include <thread>

namespace Network {

// The derived part is already gone here, so Stop, which needs its overrides, cannot be run; a
// derived class has to do that in its own destructor.
CNetPing::~CNetPing() { m_thread.Stop(); }

bool CNetPing::Start()
{
    StartWorkerThread(m_thread, [this](std::promise<void> finished) { ThreadMain(std::move(finished)); });
    return true;
}

void CNetPing::Stop()
{
    m_thread.Stop();
    for (auto& request : m_pending) {
        AbandonConnect(*request);
    }
    m_pending.clear();
    // Requests still queued have no connect attempt to wait for, so their sockets close at once
    // and their promises end without a value.
    std::shared_ptr<Request> dropped;
    while (m_requests.TryPop(dropped)) {
        if (dropped->m_socket != kNoSocket) {
            CloseSocket(dropped->m_socket);
        }
    }
}

void CNetPing::Finish(Request& request, int value)
{
    request.m_answer.set_value(value);
    // Erasing the entry can destroy request, so the socket is copied first and then serves as the
    // key.
    const uint64_t socket = request.m_socket;
    CloseSocket(socket);
    m_pending.remove_if([socket](const std::shared_ptr<Request>& other) { return other->m_socket == socket; });
}

void CNetPing::ThreadMain(std::promise<void> finished)
{
    CFrameClock clock;
    clock.Init();
    while (m_thread.IsRunning()) {
        clock.Tick();
        if (m_pending.size() < m_maxInFlight) {
            std::shared_ptr<Request> next;
            if (m_requests.TryPop(next)) {
                m_pending.push_back(std::move(next));
            }
        }
        for (auto& pRequest : m_pending) {
            Request& request = *pRequest;
            if (request.m_connected == 0) {
                if (!request.m_connectStarted) {
                    // Taken when the attempt begins, not when it was queued, so time spent behind
                    // other enquiries does not count.
                    if (request.m_context.m_startNanoseconds != nullptr) {
                        *request.m_context.m_startNanoseconds =
                            std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
                    }
                    StartConnect(request);
                }
                if (request.m_connectTask.Poll() == CAsyncTask<bool>::kJustReady) {
                    if (request.m_connectTask.Take()) {
                        request.m_connected = 1;
                    } else {
                        Finish(request, 0);
                        // Finish has erased an element of the list being walked, so the loop must
                        // end; the other requests get their turn a pass later.
                        break;
                    }
                }
                continue;
            }
            const int reply = m_onReply ? m_onReply(request.m_socket, request.m_context, request.m_waitingForFirst)
                                        : kReplyFailed;
            if (request.m_waitingForFirst) {
                // Time counts only after the connect and until the callback clears
                // m_waitingForFirst through its reference.
                request.m_elapsed += clock.m_delta;
                if (request.m_elapsed > kTimeLimitSeconds) {
                    Finish(request, 0);
                    break;
                }
                continue;
            }
            if (reply == kReplyComplete) {
                Finish(request, 1);
                break;
            }
            if (reply == kReplyFailed) {
                Finish(request, 0);
                break;
            }
        }
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
    }
    finished.set_value();
}

}  // namespace Network
