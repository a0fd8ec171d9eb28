#pragma once
// The base of every topic handler of the packet manager. A handler answers handled = true for a message of its own
// types, after acting on it, and false for every other type without touching anything. The body belongs to the
// endpoint's receive ring and is valid only during the call.

#include <cstdint>

#include "core/object.h"
#include "network/packet.h"

namespace Network {

class CVoskNetwork;

class CPacketHandler : public IObject {
public:
    explicit CPacketHandler(CVoskNetwork* pNetwork) : m_network(pNetwork) {}

    virtual bool QueryType(uint32_t /*type*/) { return false; }
    virtual bool PushToClient(int32_t /*client*/, uint32_t /*type*/) { return false; }
    virtual bool ReceiveOnClient(const Packet& /*packet*/, bool& /*consumed*/) { return false; }
    virtual bool ReceiveOnServer(int32_t /*client*/, const Packet& /*packet*/, bool& /*consumed*/) { return false; }

    CVoskNetwork* m_network = nullptr;
};

}  // namespace Network
