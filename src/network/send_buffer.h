#pragma once
// The bytes waiting to go out on one connection. The network thread appends drained messages and flushes what the
// socket takes each pass; a peer that stops reading fills the buffer up to its cap or stalls past the time limit,
// and is then dropped instead of holding the thread or the senders. The caller gives the time (its network clock's),
// the steady clock's when it gives none.

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "network/socket_types.h"

namespace Network {

class CSendBuffer {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Room for a few whole chunks.
    static constexpr uint64_t kMaxPending = 16ull << 20;
    // Storage past this is only a burst's, and is given back once everything has gone out while less than a
    // quarter of it came in since the last flush (the burst has gone; a steady flow of that size keeps it).
    static constexpr uint64_t kRetainedCapacity = 1ull << 20;
    static constexpr std::chrono::milliseconds kDefaultStallLimit{10000};

    // False when the bytes would take the buffer past its cap.
    bool Append(std::span<const uint8_t> bytes, TimePoint now = std::chrono::steady_clock::now());
    // Send what the socket takes through writeSome(bytes, count, done); kSocketError when the write failed or the
    // peer has taken nothing for the stall limit while bytes waited.
    template <typename WriteSome>
    SocketResult Flush(WriteSome&& writeSome, TimePoint now = std::chrono::steady_clock::now())
    {
        SocketResult result = kSocketDone;
        if (Pending() == 0) {
            m_lastProgress = now;
        } else {
            size_t done = 0;
            result = writeSome(m_bytes.data() + m_sent, Pending(), done);
            if (done > 0) {
                m_sent += done;
                m_lastProgress = now;
            }
        }
        Compact();
        if (result == kSocketError || result == kSocketClosed || result == kSocketBadKind) {
            return kSocketError;
        }
        if (Pending() != 0 && now - m_lastProgress >= m_stallLimit) {
            return kSocketError;
        }
        return Pending() == 0 ? kSocketDone : kSocketNothingYet;
    }
    uint64_t Pending() const { return m_bytes.size() - m_sent; }
    uint64_t Capacity() const { return m_bytes.capacity(); }
    void SetStallLimit(std::chrono::milliseconds limit) { m_stallLimit = limit; }
    void Clear()
    {
        std::vector<uint8_t>().swap(m_bytes);
        m_sent = 0;
        m_appended = 0;
    }

private:
    // Drop what has gone out; give back a burst's storage once it has all gone.
    void Compact()
    {
        if (m_sent == m_bytes.size()) {
            if (m_bytes.capacity() > kRetainedCapacity && m_appended < m_bytes.capacity() / 4) {
                std::vector<uint8_t>().swap(m_bytes);
            }
            m_bytes.clear();
            m_sent = 0;
        } else if (m_sent > (1u << 20) && m_sent * 2 > m_bytes.size()) {
            m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_sent));
            m_sent = 0;
        }
        m_appended = 0;
    }

    std::vector<uint8_t> m_bytes;
    size_t m_sent = 0;
    uint64_t m_appended = 0;  // bytes appended since the last flush
    std::chrono::milliseconds m_stallLimit = kDefaultStallLimit;
    TimePoint m_lastProgress;  // set whenever the buffer goes from empty to waiting
};

inline bool CSendBuffer::Append(std::span<const uint8_t> bytes, TimePoint now)
{
    if (Pending() + bytes.size() > kMaxPending) {
        return false;
    }
    if (Pending() == 0) {
        m_lastProgress = now;
    }
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    m_appended += bytes.size();
    return true;
}

}  // namespace Network
