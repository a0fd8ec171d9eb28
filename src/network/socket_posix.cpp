/*
 * Moves blocks of bytes over stream sockets without blocking inside a send or receive call.
 * ReadSome and WriteSome advance the caller's done count, so a later call resumes where the last
 * one stopped. ReadBlock and WriteBlock keep that count themselves and alternate these calls with
 * WaitReady until the block is complete or one deadline passes.
 */
#include "network/socket_posix.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/debug_log.h"

namespace Network::SocketPosix {

namespace {

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Wait until the socket is ready for the given events or the deadline passes; false at the deadline.
bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    // The time left is worked out anew on each pass, so signals that interrupt poll cannot stretch
    // the wait.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Less than a millisecond left truncates to 0 and counts as the deadline; a negative
        // timeout would make poll wait without limit.
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        // poll also reports errors and hang-ups this way; the read or write that follows finds out
        // which it is.
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

bool SetNonBlocking(int fd)
{
    // The present flags are read first so that setting O_NONBLOCK keeps the others.
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

SocketResult ReadSome(int fd, uint8_t* bytes, size_t count, size_t& done, const char* errorText)
{
    while (done < count) {
        const ssize_t got = recv(fd, bytes + done, count - done, MSG_DONTWAIT);
        if (got > 0) {
            done += static_cast<size_t>(got);
            continue;
        }
        // A receive of 0 bytes is the peer's end of stream; count - done is above 0 here, so it
        // cannot come from an empty request.
        if (got == 0) {
            return kSocketClosed;
        }
        if (errno == EINTR) {
            continue;
        }
        if (WouldBlock(errno)) {
            return kSocketNothingYet;
        }
        DebugLog(kLogError, kLogChannelNetwork, "%s %d", errorText, errno);
        return kSocketError;
    }
    return kSocketDone;
}

SocketResult WriteSome(int fd, const uint8_t* bytes, size_t count, size_t& done, const char* errorText)
{
    while (done < count) {
        // With MSG_NOSIGNAL a broken connection shows up as EPIPE and takes the error path below,
        // instead of a signal that ends the process by default.
        const ssize_t sent = send(fd, bytes + done, count - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            done += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && WouldBlock(errno)) {
            return kSocketNothingYet;
        }
        DebugLog(kLogError, kLogChannelNetwork, "%s %d", errorText, errno);
        return kSocketError;
    }
    return kSocketDone;
}

SocketResult ReadBlock(int fd, uint8_t* bytes, size_t count, const char* errorText)
{
    size_t done = 0;
    SocketResult result = ReadSome(fd, bytes, count, done, errorText);
    // Once part of a block is in, returning would lose the local done count and leave the next
    // read starting mid-block. With 3 of 8 bytes in, the loop below waits and reads the other 5 at
    // bytes + 3.
    if (result != kSocketNothingYet || done == 0) {
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBlockWaitMilliseconds);
    while (result == kSocketNothingYet) {
        if (!WaitReady(fd, POLLIN, deadline)) {
            DebugLog(kLogError, kLogChannelNetwork, "%s %d", errorText, ETIMEDOUT);
            return kSocketError;
        }
        result = ReadSome(fd, bytes, count, done, errorText);
    }
    // The peer ended the stream after part of the block had come in, so the block can never be
    // completed.
    return result == kSocketClosed ? kSocketError : result;
}

SocketResult WriteBlock(int fd, const uint8_t* bytes, size_t count, const char* errorText)
{
    size_t done = 0;
    SocketResult result = WriteSome(fd, bytes, count, done, errorText);
    // One deadline covers the whole block, so a peer that takes a few bytes at a time does not
    // extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBlockWaitMilliseconds);
    while (result == kSocketNothingYet) {
        if (!WaitReady(fd, POLLOUT, deadline)) {
            DebugLog(kLogError, kLogChannelNetwork, "%s %d", errorText, ETIMEDOUT);
            return kSocketError;
        }
        result = WriteSome(fd, bytes, count, done, errorText);
    }
    return result;
}

void DrainAndClose(int fd)
{
    if (fd < 0) {
        return;
    }
    // Closing a TCP socket with unread input can reset the connection and cost the peer data still
    // on its way. At most 1024 pieces of 64 bytes, 65536 in all, are discarded.
    uint8_t scrap[64];
    // Bounded, so a peer that keeps sending cannot hold the closing thread.
    for (int pieces = 0; pieces < 1024; ++pieces) {
        const ssize_t got = recv(fd, scrap, sizeof(scrap), MSG_DONTWAIT);
        if (got <= 0) {
            break;
        }
    }
    close(fd);
}

}  // namespace Network::SocketPosix
