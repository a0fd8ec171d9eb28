#include "menus/loading_screen.h"

#include "menus/menu_widgets.h"

namespace App {

CLoadingScreen::CLoadingScreen() : m_progress(this), m_background(kScreenQuadMaterial, {0.0f, 0.0f, 0.0f, 1.0f})
{
    m_defaultPage = kLoadingProgress;
}

void CLoadingScreen::Init()
{
    m_background.Init();
    m_progress.Init();
}

void CLoadingScreen::Render()
{
    m_background.Render();
    if (m_currentPage != nullptr) {
        m_currentPage->Render();
    }
}

}  // namespace App
