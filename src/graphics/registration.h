#pragma once
// The registration pattern shared by the manifest, the interface resource set and the debug overlay: an object
// is placed in the linear arena, given its settings and registered under the key of its name. Main thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/hash_name.h"
#include "core/linear_arena.h"
#include "graphics/material.h"
#include "graphics/shader_instance.h"
#include "graphics/texture.h"
#include "resources/resource_pack.h"

namespace Graphics {

using DefineList = std::vector<std::pair<std::string, std::string>>;

// A new instance of the class with its defines, registered under the name.
template <typename Shader>
Shader* RegisterShaderInstance(std::string_view name, const DefineList& defines = {})
{
    auto* pShader = CLinearArena::Get().New<Shader>();
    pShader->SetDefines(defines);
    Resources::CResourcePack::Get().RegisterShader(pShader, HashName(name));
    return pShader;
}

// The material (from its factory or placed in place) bound to the shader's name, registered under its own name.
template <typename Material>
Material* RegisterMaterial(Material* pMaterial, std::string_view name, std::string_view shader, uint32_t variant)
{
    pMaterial->m_shaderKey = HashName(shader);
    pMaterial->m_variantFlags = variant;
    Resources::CResourcePack::Get().RegisterMaterial(pMaterial, HashName(name));
    return pMaterial;
}

// A texture registered under the name (or the one already there) with its loose file.
CTexture* RegisterTexture(std::string_view name, std::string_view path);

}  // namespace Graphics
