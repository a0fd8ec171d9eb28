/*
 * Drives the registered textures, shader instances and materials through their life by passing
 * small lambdas to each registry's ForEach. Creation goes from textures over shader instances to
 * materials; the view, resize and release walks go the other way, materials first. Shader
 * instances are gathered into a vector before they are built, because the building threads pick
 * them by index.
 */
#include "graphics/resource_walks.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "graphics/material.h"
#include "graphics/shader_instance.h"
#include "graphics/texture.h"
#include "resources/resource_pack.h"

namespace Graphics {

void BuildShaderInstances(const std::vector<CShaderInstance*>& shaders, unsigned threadLimit)
{
    for (CShaderInstance* shader : shaders) {
        shader->PrepareBuild();
    }
    // Shared by all threads: the atomic increment gives each index to one thread only, so no
    // instance is finished twice. With 3 instances and 2 threads, one may take 0 and 2, the other
    // 1; each stops on drawing 3 or more.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < shaders.size(); i = next++) {
            shaders[i]->FinishBuild();
        }
    };
    // hardware_concurrency may answer 0 when the count is unknown; the calling thread then works
    // alone.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    if (threadLimit != 0) {
        threads = std::min(threads, threadLimit);
    }
    // 16 threads and 5 instances give 5; an empty list still gives 1, whose loop ends at once.
    threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max<size_t>(shaders.size(), 1)));
    // Declared after next and work, so the joining destructors run while both still exist, and the
    // function returns only when every helper is done.
    std::vector<std::jthread> helpers;
    for (unsigned i = 1; i < threads; ++i) {
        helpers.emplace_back(work);
    }
    work();
}

void CreateRegisteredResources(Resources::CResourcePack& pack)
{
    pack.m_textures.ForEach([](CTexture* pTexture) { pTexture->Init(); });
    std::vector<CShaderInstance*> shaders;
    pack.m_shaders.ForEach([&shaders](CShaderInstance* pShader) { shaders.push_back(pShader); });
    BuildShaderInstances(shaders);
    pack.m_materials.ForEach([](CMaterial* pMaterial) { pMaterial->Create(); });
}

void CreateRegisteredViews(Resources::CResourcePack& pack)
{
    pack.m_materials.ForEach([](CMaterial* pMaterial) { pMaterial->CreateViews(); });
    pack.m_shaders.ForEach([](CShaderInstance* pShader) { pShader->CreateViews(); });
    pack.m_textures.ForEach([](CTexture* pTexture) { pTexture->Load(); });
}

void ResizeRegisteredResources(Resources::CResourcePack& pack, App::CPanel* pPanel)
{
    pack.m_materials.ForEach([pPanel](CMaterial* pMaterial) { pMaterial->OnResize(pPanel); });
    pack.m_shaders.ForEach([pPanel](CShaderInstance* pShader) { pShader->OnResize(pPanel); });
    pack.m_textures.ForEach([pPanel](CTexture* pTexture) { pTexture->OnResize(pPanel); });
}

void ReleaseRegisteredResources(Resources::CResourcePack& pack)
{
    pack.m_materials.ForEach([](CMaterial* pMaterial) { pMaterial->Destroy(); });
    pack.m_shaders.ForEach([](CShaderInstance* pShader) { pShader->Release(); });
    // The walk runs when the program ends and the arena holding the textures is never destroyed object by object,
    // so each texture's path goes back to the heap here.
    pack.m_textures.ForEach([](CTexture* pTexture) {
        pTexture->Release();
        // clear() could keep the buffer allocated; the swapped temporary frees it.
        std::u16string().swap(pTexture->m_path);
    });
}

}  // namespace Graphics
