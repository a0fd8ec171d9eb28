#include "network/vosk_network.h"

#include <thread>

#include "core/frame_context.h"

namespace Network {

CVoskNetwork::CVoskNetwork() : m_packetManager(this) {}

void CVoskNetwork::PassSleep(std::chrono::microseconds pause)
{
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + pause);
}

void CVoskNetwork::TickClock()
{
    CFrameClock* pClock = m_networkClock != nullptr ? m_networkClock : &App::CFrameContext::Get().m_networkClock;
    if (pClock->m_frequency == 0) {
        pClock->Init();
    }
    pClock->Tick();
    // The clock counts nanoseconds (the steady clock's, unless a test gave it another source).
    m_passTime = SteadyTime(std::chrono::nanoseconds(pClock->m_now));
}

}  // namespace Network
