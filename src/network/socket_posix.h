#pragma once
// The POSIX calls every socket class shares: non-blocking stream sockets, sends that never raise SIGPIPE, and
// block moves that keep their progress so a half-arrived block never holds the calling thread.

#include <cstddef>
#include <cstdint>

#include "network/socket_types.h"

namespace Network::SocketPosix {

// The longest a whole-block move waits for the rest of a block once its first byte has moved.
inline constexpr int kBlockWaitMilliseconds = 1000;

bool SetNonBlocking(int fd);
// Read what has arrived toward a block of count bytes, of which done are in already: kSocketDone once complete,
// kSocketNothingYet while incomplete, kSocketClosed at the peer's end, kSocketError on an error (logged with the
// given text and errno).
SocketResult ReadSome(int fd, uint8_t* bytes, size_t count, size_t& done, const char* errorText);
// Send what the socket takes of count bytes, of which done are out already; results as ReadSome.
SocketResult WriteSome(int fd, const uint8_t* bytes, size_t count, size_t& done, const char* errorText);
// A whole block: kSocketNothingYet when nothing has arrived; once the first byte is in, waits at most
// kBlockWaitMilliseconds for the rest, then answers kSocketError.
SocketResult ReadBlock(int fd, uint8_t* bytes, size_t count, const char* errorText);
// A whole block, waiting at most kBlockWaitMilliseconds while the socket takes nothing.
SocketResult WriteBlock(int fd, const uint8_t* bytes, size_t count, const char* errorText);
// Read and discard what is waiting, then close.
void DrainAndClose(int fd);

}  // namespace Network::SocketPosix
