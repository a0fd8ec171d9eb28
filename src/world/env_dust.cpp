/*
 * Runs one looping dust emitter and chooses its material. Init looks up both materials and creates
 * the emitter, Load gives them their texture, and Start and Stop add it to and remove it from the
 * particle system. Follow then keeps its matrix and material up to date.
 */
#include "world/env_dust.h"

#include "core/hash_name.h"
#include "graphics/material.h"
#include "resources/resource_pack.h"

namespace Multiverse {

void CEnvDust::Init()
{
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    m_plain = pack.FindMaterial(HashName("particle_dust"));
    m_soft = pack.FindMaterial(HashName("particle_dust_soft"));
    m_emitter.m_createAsJob = 0;
    m_emitter.m_active = 1;
    m_emitter.m_looping = 1;
    m_emitter.m_particleCount = kParticleCount;
    m_emitter.m_material = m_plain;
    m_emitter.Init();
}

void CEnvDust::Load()
{
    m_emitter.Load();
    Graphics::CTexture* pTexture = Resources::CResourcePack::Get().FindTexture(HashName("particle_default"));
    // Both variants get the texture, so Follow can switch between them without loading anything.
    for (Graphics::CMaterial* pMaterial : {m_plain, m_soft}) {
        if (pMaterial != nullptr) {
            pMaterial->SetTexture(0, pTexture);
        }
    }
}

void CEnvDust::Start()
{
    // Clearing the elapsed time and delay makes a restart begin afresh instead of resuming where
    // Stop left it.
    m_emitter.m_elapsed = 0.0f;
    m_emitter.m_delay = 0.0f;
    m_emitter.m_active = 1;
    Graphics::CParticleSystem::Get().Register(&m_emitter);
}

void CEnvDust::Stop()
{
    Graphics::CParticleSystem::Get().Unregister(m_emitter.m_id);
    m_emitter.m_active = 0;
}

void CEnvDust::Follow(bool softParticles)
{
    if (m_emitter.m_transform.m_parent == nullptr) {
        m_emitter.UpdateWorldMatrix();
    }
    m_emitter.m_material = softParticles ? m_soft : m_plain;
}

}  // namespace Multiverse
