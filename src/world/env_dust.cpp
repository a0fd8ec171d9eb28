#include "world/env_dust.h"

#include "core/hash_name.h"
#include "resources/resource_pack.h"

namespace Multiverse {

void CEnvDust::Init()
{
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    m_plain = pack.FindMaterial(HashName("particle_dust"));
    m_soft = pack.FindMaterial(HashName("particle_dust_soft"));
    m_current = m_plain;
}

void CEnvDust::Start()
{
    m_active = 1;
    m_registered = 1;
}

void CEnvDust::Stop()
{
    m_registered = 0;
    m_active = 0;
}

void CEnvDust::Follow(bool softParticles)
{
    if (m_emitter.m_transform.m_parent == nullptr) {
        m_emitter.UpdateWorldMatrix();
    }
    m_current = softParticles ? m_soft : m_plain;
}

}  // namespace Multiverse
