/*
 * Draws a procedural triangle with the material looked up at Init, handing it the colour just
 * before Apply.
 */
#include "ui/screen_quad.h"

#include "graphics/graphics_api.h"
#include "graphics/mat_screen_quad.h"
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
    // A material of another type is still applied and drawn, but without receiving m_colour.
    if (auto* pQuad = dynamic_cast<Graphics::CMatScreenQuad*>(m_material); pQuad != nullptr) {
        pQuad->m_colour[0] = m_colour.r;
        pQuad->m_colour[1] = m_colour.g;
        pQuad->m_colour[2] = m_colour.b;
        pQuad->m_colour[3] = m_colour.a;
    }
    m_material->Apply();
    // Three strip vertices make one triangle.
    pBackend->DrawProcedural(Graphics::kTopologyTriangleStrip, 3, 1);
}

}  // namespace UI
