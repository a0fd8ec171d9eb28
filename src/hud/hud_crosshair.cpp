/*
 * Configures one non-instanced, textured sprite in Init, lays it out once in Load and draws it
 * from Render, which reads the game state anew on every call.
 */
#include "hud/hud_crosshair.h"

#include "core/hash_name.h"
#include "game/game_info.h"

namespace Actors {

namespace {
constexpr uint64_t kCrosshairMaterial = HashName(std::string_view("ui_sprite_hud_crosshair"));
}

void CHUDCrosshair::Init()
{
    m_sprite.m_instanced = 0;
    m_sprite.m_textured = 1;
    m_sprite.SetMaterial(kCrosshairMaterial);
    m_sprite.Init();
}

void CHUDCrosshair::Load()
{
    m_sprite.Load();
    m_sprite.m_hAlign = UI::kAlignCentre;
    m_sprite.m_vAlign = UI::kAlignCentre;
    m_sprite.m_width = kSize;
    m_sprite.m_height = kSize;
    m_sprite.m_colour = {1.0f, 1.0f, 1.0f, 1.0f};
    // Comes last because the layout depends on the alignment and size set just above.
    m_sprite.Layout();
}

void CHUDCrosshair::Render()
{
    if (App::CGameInfo::Get().m_gameState.m_state == App::CGameState::kPlaying) {
        m_sprite.Draw(UI::kSpritePlain, false);
    }
}

}  // namespace Actors
