/*
 * Builds the error text as UTF-16, converts it to UTF-8 for SDL, shows it and exits; the box's
 * result is ignored, so the exit follows even if no box appeared.
 */
#include "platform/fatal_error_box.h"

#include <SDL.h>

#include <cstdio>

#include "core/fatal_exit.h"
#include "core/utf.h"

namespace App {

std::u16string FatalErrorText()
{
    char code[16];
    const int length = std::snprintf(code, sizeof(code), "0x%x", kFatalWindowCreation);
    std::u16string text(u"There Was A Fatal Error! Error Code: ");
    for (int i = 0; i < length; ++i) {
        // The formatted code is plain ASCII, so each char widens directly.
        text.push_back(static_cast<char16_t>(code[i]));
    }
    return text;
}

void ShowFatalError()
{
    const std::string text = Util::WideToUtf8(FatalErrorText());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kFatalErrorCaption, text.c_str(), nullptr);
    FatalExit(kFatalWindowCreation, "the window could not be created");
}

}  // namespace App
