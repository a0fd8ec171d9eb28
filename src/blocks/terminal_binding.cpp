/*
 * Keeps the current terminal-users object in a process-wide atomic pointer, null until set and not
 * owned.
 */
#include "blocks/terminal_binding.h"

#include <atomic>

namespace Actors {

namespace {
std::atomic<ITerminalUsers*> g_terminalUsers{nullptr};
}

void SetTerminalUsers(ITerminalUsers* pUsers)
{
    g_terminalUsers.store(pUsers);
}

ITerminalUsers* GetTerminalUsers()
{
    return g_terminalUsers.load();
}

}  // namespace Actors
