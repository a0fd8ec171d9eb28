#pragma once
// What the game tells the player about the files it keeps. A save file that is refused, set aside, rebuilt or not
// written, and a world that cannot be hosted, each make one plain line on standard error, whether or not the debug
// log is on:
//
//     orrivane: <file>: <what was wrong>; <what the game did about it>
//
// Safe from every thread: whole lines are written under one lock.

#include <functional>
#include <string>
#include <string_view>

namespace Util {

void FileNotice(std::string_view file, std::string_view problem, std::string_view outcome);
void FileNotice(const std::u16string& file, std::string_view problem, std::string_view outcome);

// Receives each line (without the line break) in place of standard error; an empty function restores it. For tests.
void SetFileNoticeSink(std::function<void(const std::string&)> sink);

// The system's text for an error number, as a notice names it ("No space left on device").
std::string ErrorText(int error);

}  // namespace Util
