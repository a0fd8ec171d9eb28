#pragma once
// A player who joins a host over the game's protocol, stays a moment and leaves: the load of players coming and going
// that the soak run and the host's churn benchmark put on a running host. It speaks the bytes of the protocol itself
// (welcome, join request, ready, a few movement records, goodbye), so a host can be churned thousands of times
// without starting a game for each player.

#include <chrono>
#include <cstdint>
#include <string>

namespace Churn {

enum class JoinResult {
    kJoined,        // accepted, ready, left with a goodbye
    kNoConnection,  // the connection could not be made, or the host closed it without a word
    kRefused,       // the host answered with a refusal (its notice key is given)
    kTimedOut,      // the host did not answer in time
};

const char* JoinResultName(JoinResult result);

struct JoinOutcome {
    JoinResult m_result = JoinResult::kNoConnection;
    uint64_t m_noticeKey = 0;  // of a refusal
};

// One join and leave under the name at 127.0.0.1:port. The player stays for the given time after its ready message,
// reading what the host sends and sending a movement record every 0.1 s, then says goodbye and closes.
JoinOutcome JoinAndLeave(uint16_t port, const std::u16string& name, std::chrono::milliseconds stay,
                         std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace Churn
