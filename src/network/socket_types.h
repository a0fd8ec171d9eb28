#pragma once
// What the socket classes and the endpoints share: the transport kind, read and write results, and the record of
// an accepted connection.

#include <cstdint>

namespace Network {

enum SocketKind : uint32_t {
    kSocketDatagram = 0,  // exists in the socket classes; no endpoint selects it
    kSocketStream = 1,
};

enum SocketResult : int {
    kSocketDone = 0,       // the whole block moved
    kSocketNothingYet = 1, // nothing (more) of the block has arrived, or a write would block
    kSocketError = 2,      // a socket error, logged with its code
    kSocketBadKind = 3,    // the socket kind is neither 0 nor 1
    kSocketClosed = 4,     // the peer has closed its end
};

inline constexpr uint64_t kNoSocket = ~0ull;
inline constexpr uint16_t kDefaultPort = 16555;
inline constexpr int kListenBacklog = 8;

// An accepted connection: the peer's port and IPv4 address as the socket layer reports them (network byte order),
// and the socket.
struct ClientData {
    uint16_t m_port = 0;
    uint32_t m_address = 0;
    uint64_t m_socket = kNoSocket;
};

}  // namespace Network
