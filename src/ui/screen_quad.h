#pragma once
// A full-screen coloured (or textured) pass for fades and for dimming behind menus and notices: one triangle that
// covers the screen, drawn without vertex buffers. Main thread.

#include <cstdint>

#include "core/object.h"
#include "ui/sprite.h"

namespace Graphics {
class CMaterial;
}

namespace UI {

class CUIScreenQuad : public IObject {
public:
    CUIScreenQuad() = default;
    CUIScreenQuad(uint64_t materialKey, const Colour& colour) : m_materialKey(materialKey), m_colour(colour) {}
    ~CUIScreenQuad() override = default;

    // Resolves the material by key (count + 1; none when absent).
    void Init() override;
    // Colour into the material, then the procedural draw; nothing without a material.
    void Render() override;

    uint64_t m_materialKey = 0;
    Colour m_colour;
    Graphics::CMaterial* m_material = nullptr;
};

}  // namespace UI
