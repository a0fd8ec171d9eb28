#pragma once
// A host listening on 127.0.0.1 at a port the system picks, and clients joining it by name: how the tests that run
// whole games in one process start their endpoints.

#include <cstdint>
#include <string>

#include "network/user_directory.h"
#include "network/vosk_client.h"
#include "network/vosk_server.h"

namespace TestSupport {

// Eight players in range 8 under the host name "host", the users checked by the directory given. True once the
// server has started; the port it bound is written then.
inline bool StartLoopbackHost(Network::CVoskServer& server, Network::IUserDirectory& users, uint16_t& port)
{
    Network::HostSettings settings;
    settings.m_port = 0;
    settings.m_maxPlayers = 8;
    settings.m_range = 8;
    settings.m_hostName = u"host";
    server.SetHostSettings(settings);
    server.SetUserDirectory(&users);
    server.CreateSocket();
    if (!server.Start()) {
        return false;
    }
    port = server.BoundPort();
    return true;
}

// Joins the host at that port of 127.0.0.1 under the name; true once the client has started.
inline bool JoinLoopbackHost(Network::CVoskClient& client, uint16_t port, const std::u16string& name)
{
    Network::JoinSettings settings;
    settings.m_address = u"127.0.0.1";
    settings.m_port = port;
    settings.m_userName = name;
    client.SetJoinSettings(settings);
    client.CreateSocket();
    return client.Start();
}

}  // namespace TestSupport
