/*
 * Checks that only blanks follow the word before clear empties the screen through the owning list;
 * the other command ignores its arguments.
 */
#include "terminal/os_command.h"

#include "terminal/os_command_list.h"

namespace OS {

int32_t COSCmdClear::Execute(std::u16string_view arguments)
{
    if (!COSCommandList::FirstWord(arguments).empty()) {
        m_list.PrintBadArguments(u"clear");
        return kError;
    }
    m_list.ClearScreen();
    return kSuccess;
}

int32_t COSCmdLS::Execute(std::u16string_view /*arguments*/) { return kSuccess; }

}  // namespace OS
