#pragma once
// The shell's command table: a typed line's first word, lower-cased, picks the command; an unknown word (an empty one
// included) prints the unrecognised-command line.
//
// Threads: the main thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/object.h"
#include "terminal/os_command.h"

namespace OS {

class COSTerminal;

class COSCommandList : public IObject {
public:
    static constexpr uint64_t kUnknownCommandKey = 0x7eb90059455d12f8;
    static constexpr uint64_t kBadArgumentsKey = 0x34b260ab00d2c758;

    ~COSCommandList() override = default;

    // The localised prefixes (main thread, once the table is loaded).
    void Init() override;
    void SetTerminal(COSTerminal* pTerminal) { m_terminal = pTerminal; }
    // 1 on success, 3 on error.
    int32_t Dispatch(std::u16string_view line);

    // The leading characters above 32, after any at or below 32 are skipped.
    static std::u16string_view FirstWord(std::u16string_view text);
    void PrintBadArguments(std::u16string_view command);
    void ClearScreen();

    std::u16string m_unknownPrefix = u"Unknown command: ";
    std::u16string m_badArgumentsPrefix = u"Invalid parameters: ";

private:
    COSTerminal* m_terminal = nullptr;
    COSCmdClear m_clear{*this};
    COSCmdCD m_cd{*this};
    COSCmdLS m_ls{*this};
};

}  // namespace OS
