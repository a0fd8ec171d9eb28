#pragma once
// What the chat handler needs of the chat box: a player's line under that player's name, and a system line.
//
// Threads: called on the endpoint's network thread.

#include <cstdint>
#include <string>

namespace Network {

class IChatLink {
public:
    virtual ~IChatLink() = default;

    // The sender's name, ": " and the text; nothing when no pawn has that id.
    virtual void AddPlayerLine(int32_t senderId, const std::u16string& text) = 0;
    // The text alone, as the host's own announcement.
    virtual void AddSystemLine(const std::u16string& text) = 0;
};

}  // namespace Network
