#pragma once
// The bytes waiting to go out on one connection. The network thread appends drained messages and flushes what the
// socket takes each pass; a peer that stops reading fills the buffer up to its cap or stalls past the time limit,
// and is then dropped instead of holding the thread or the senders.

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "network/socket_types.h"

namespace Network {

class CSendBuffer {
public:
    // Room for a few whole chunks.
    static constexpr uint64_t kMaxPending = 16ull << 20;
    static constexpr std::chrono::milliseconds kDefaultStallLimit{10000};

    // False when the bytes would take the buffer past its cap.
    bool Append(std::span<const uint8_t> bytes);
    // Send what the socket takes through writeSome(bytes, count, done); kSocketError when the write failed or the
    // peer has taken nothing for the stall limit while bytes waited.
    template <typename WriteSome>
    SocketResult Flush(WriteSome&& writeSome)
    {
        const auto now = std::chrono::steady_clock::now();
        if (Pending() == 0) {
            m_lastProgress = now;
            return kSocketDone;
        }
        size_t done = 0;
        const SocketResult result = writeSome(m_bytes.data() + m_sent, Pending(), done);
        if (done > 0) {
            m_sent += done;
            m_lastProgress = now;
        }
        if (m_sent == m_bytes.size()) {
            m_bytes.clear();
            m_sent = 0;
        } else if (m_sent > (1u << 20) && m_sent * 2 > m_bytes.size()) {
            m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_sent));
            m_sent = 0;
        }
        if (result == kSocketError || result == kSocketClosed || result == kSocketBadKind) {
            return kSocketError;
        }
        if (Pending() != 0 && now - m_lastProgress >= m_stallLimit) {
            return kSocketError;
        }
        return Pending() == 0 ? kSocketDone : kSocketNothingYet;
    }
    uint64_t Pending() const { return m_bytes.size() - m_sent; }
    void SetStallLimit(std::chrono::milliseconds limit) { m_stallLimit = limit; }
    void Clear()
    {
        m_bytes.clear();
        m_sent = 0;
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_sent = 0;
    std::chrono::milliseconds m_stallLimit = kDefaultStallLimit;
    std::chrono::steady_clock::time_point m_lastProgress = std::chrono::steady_clock::now();
};

inline bool CSendBuffer::Append(std::span<const uint8_t> bytes)
{
    if (Pending() + bytes.size() > kMaxPending) {
        return false;
    }
    if (Pending() == 0) {
        m_lastProgress = std::chrono::steady_clock::now();
    }
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return true;
}

}  // namespace Network
