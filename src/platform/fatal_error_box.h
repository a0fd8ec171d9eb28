#pragma once
// The program's one fatal-error box, shown when the game window cannot be made.

#include <string>

namespace App {

// "There Was A Fatal Error! Error Code: 0xc0000".
std::u16string FatalErrorText();
inline constexpr const char* kFatalErrorCaption = "Fatal Error!";

// Shows the box (when a display can show one) and ends the process with the window-creation code.
[[noreturn]] void ShowFatalError();

}  // namespace App
