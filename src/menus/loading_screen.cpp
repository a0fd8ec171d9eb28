/*
 * Gives the loading menu its single page, which is also what Open(0) shows.
 */
#include "menus/loading_screen.h"

namespace App {

CLoadingScreen::CLoadingScreen() : CMenu({&m_progress}, {0.0f, 0.0f, 0.0f, 1.0f}), m_progress(this)
{
    m_defaultPage = kLoadingProgress;
}

}  // namespace App
