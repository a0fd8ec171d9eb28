/*
 * Gives a resource pack two capture-free hooks, one that makes a texture and one that updates a
 * material, so neither depends on the installer's lifetime.
 */
#include "graphics/vk_resource_hooks.h"

#include "core/linear_arena.h"
#include "graphics/material.h"
#include "graphics/vk_texture.h"
#include "resources/resource_pack.h"

namespace Graphics {

void InstallResourceHooks(Resources::CResourcePack& pack)
{
    pack.m_hooks.m_newTexture = []() -> CTexture* { return CLinearArena::Get().New<CVkTexture>(); };
    pack.m_hooks.m_tickMaterial = [](CMaterial* pMaterial) { pMaterial->Update(); };
}

}  // namespace Graphics
