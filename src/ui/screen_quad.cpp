#include "ui/screen_quad.h"

#include "graphics/graphics_api.h"
#include "graphics/material.h"
#include "ui/ui_input.h"

namespace UI {

void CUIScreenQuad::Init()
{
    m_material = FindMaterial(m_materialKey);
}

void CUIScreenQuad::Render()
{
    Graphics::CGraphicsAPI* pBackend = Backend();
    if (m_material == nullptr || pBackend == nullptr) {
        return;
    }
    m_material->Apply();
    pBackend->DrawProcedural(Graphics::kTopologyTriangleStrip, 3, 1);
}

}  // namespace UI
