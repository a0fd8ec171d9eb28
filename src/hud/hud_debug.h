#pragma once
// The debug read-out, toggled by the debug action: the local pawn's feet position and view angles at the top left
// and the program's version at the top right, in the monospace font. Main thread; the pawn is read under its own
// lock, held through the registry's handle for the duration of the read.

#include <cstdint>
#include <string>

#include "core/object.h"
#include "ui/text_style.h"
#include "ui/ui_text.h"

namespace Life {
class CLife;
}

namespace Actors {

class CHUDDebug : public IObject {
public:
    static constexpr uint32_t kGlyphCapacity = 512;
    // The pawn's capsule is this tall and its position is the capsule's centre.
    static constexpr float kPawnHeight = 1.95f;

    CHUDDebug() = default;
    ~CHUDDebug() override = default;

    void Init() override;
    void Load() override { m_text.Load(); }
    // Hidden, every value 0.
    void Reset() override;
    // The debug action toggles the read-out; while shown the local pawn is read.
    void Update() override;
    void Render() override;
    void Release() override { m_text.Release(); }

    // A value with two decimals.
    static std::u16string Fixed2(float value);

    uint8_t m_shown = 0;
    float m_pX = 0.0f;
    float m_pY = 0.0f;
    float m_pZ = 0.0f;
    float m_rX = 0.0f;
    float m_rY = 0.0f;
    UI::TextStyle m_style;
    UI::CUIText m_text;
    const Life::CLife* m_life = nullptr;  // the player registry, whose controller holds the local pawn
};

}  // namespace Actors
