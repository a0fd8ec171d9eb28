/*
 * Turns a typed line into a command call and gives the commands their way back to the terminal.
 * Dispatch cuts the line at its first blank, matches the lower-cased word and passes on the rest.
 * Messages and screen clearing go through m_terminal and do nothing until SetTerminal has supplied
 * one.
 */
#include "terminal/os_command_list.h"

#include "terminal/os_terminal.h"
#include "util/local_text.h"

namespace OS {

namespace {

bool IsBlank(char16_t c) { return c <= 32; }

void Resolve(uint64_t key, std::u16string& text)
{
    // With no text under the key the string keeps its value, so the built-in prefix stays.
    Util::CLocalText local;
    local.SetKey(key);
    if (local.m_text != nullptr) {
        text.assign(local.m_text, local.m_length);
    }
}

}  // namespace

void COSCommandList::Init()
{
    Resolve(kUnknownCommandKey, m_unknownPrefix);
    Resolve(kBadArgumentsKey, m_badArgumentsPrefix);
}

std::u16string_view COSCommandList::FirstWord(std::u16string_view text)
{
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) {
        ++start;
    }
    size_t end = start;
    while (end < text.size() && !IsBlank(text[end])) {
        ++end;
    }
    return text.substr(start, end - start);
}

int32_t COSCommandList::Dispatch(std::u16string_view line)
{
    // Leading blanks are not skipped here, unlike in FirstWord: " ls" gives an empty word and ends
    // as an unknown command.
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) {
        ++end;
    }
    std::u16string word(line.substr(0, end));
    for (char16_t& c : word) {
        // Only A to Z are folded: "CLEAR now" gives the word "clear" and the arguments " now".
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    const std::u16string_view arguments = line.substr(end);
    if (word == u"clear") {
        return m_clear.Execute(arguments);
    }
    if (word == u"ls") {
        return m_ls.Execute(arguments);
    }
    if (word == u"cd") {
        return m_cd.Execute(arguments);
    }
    if (m_terminal != nullptr) {
        m_terminal->PrintWrapped(m_unknownPrefix + word, COSTerminal::kErrorColour);
    }
    return COSCommand::kError;
}

void COSCommandList::PrintBadArguments(std::u16string_view command)
{
    if (m_terminal != nullptr) {
        m_terminal->PrintWrapped(m_badArgumentsPrefix + std::u16string(command), COSTerminal::kErrorColour);
    }
}

void COSCommandList::ClearScreen()
{
    if (m_terminal != nullptr) {
        m_terminal->ClearScreen();
    }
}

}  // namespace OS
