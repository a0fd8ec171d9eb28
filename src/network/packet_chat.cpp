#include "network/packet_chat.h"

#include <algorithm>

#include "network/chat_link.h"
#include "network/player_records.h"
#include "network/vosk_network.h"

namespace Network {

namespace {

constexpr int32_t kSystemSender = -1;

// A body as received, sent on unchanged.
class CChatBody : public IPacketObj {
public:
    explicit CChatBody(std::span<const uint8_t> body) : m_body(body) {}
    uint64_t GetSize() const override { return m_body.size(); }
    void Write(uint8_t* out) const override { std::copy(m_body.begin(), m_body.end(), out); }
    bool Read(std::span<const uint8_t>) override { return false; }

private:
    std::span<const uint8_t> m_body;
};

// The record of a line that says something: its units up to the first zero.
bool ReadLine(std::span<const uint8_t> body, Actors::PlayerChatMessagePacket& line)
{
    return line.Read(body) && line.m_units > 1;
}

}  // namespace

bool CPacketChat::ReceiveOnClient(const Packet& packet, bool& /*consumed*/)
{
    if (packet.m_type != kMsgChat) {
        return false;
    }
    Actors::PlayerChatMessagePacket line;
    if (ReadLine(packet.Body(), line)) {
        if (line.m_senderId == kSystemSender) {
            m_link->AddSystemLine(line.Text());
        } else {
            m_link->AddPlayerLine(line.m_senderId, line.Text());
        }
    }
    return true;
}

bool CPacketChat::ReceiveOnServer(int32_t /*client*/, const Packet& packet, bool& /*consumed*/)
{
    if (packet.m_type != kMsgChat) {
        return false;
    }
    // The sender field already names the client it came from (the validation step wrote it).
    Actors::PlayerChatMessagePacket line;
    if (ReadLine(packet.Body(), line)) {
        m_link->AddPlayerLine(line.m_senderId, line.Text());
        const CChatBody relay(packet.Body());
        m_network->Send(kMsgChat, &relay, kSendAll, -1);
    }
    return true;
}

}  // namespace Network
