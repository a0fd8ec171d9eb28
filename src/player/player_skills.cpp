/*
 * Keeps a player's skill values behind locks, so readers share access while resets and level
 * changes exclude them. CPlayerSkills builds its twelve skills with one common owner and lists
 * them in a table.
 */
#include "player/player_skills.h"

#include <mutex>

namespace Actors {

void CPlayerSkill::Reset()
{
    std::unique_lock lock(m_lock);
    m_values[0] = 0;
    m_values[1] = 0;
}

uint64_t CPlayerSkill::Value(int index) const
{
    std::shared_lock lock(m_lock);
    // The mask keeps the access inside the two values: index 2 reads the first, 3 the second.
    return m_values[index & 1];
}

void CPlayerMining::Reset()
{
    CPlayerSkill::Reset();
    std::unique_lock lock(m_lock);
    m_factor = 1.0f;
}

void CPlayerMining::SetLevel(uint32_t level)
{
    std::unique_lock lock(m_lock);
    // Linear and not capped: level 0 gives 0.5, level 20 gives 1.0 (the factor after Reset), level
    // 100 gives 3.0.
    m_factor = static_cast<float>(level) / 100.0f * 2.5f + 0.5f;
}

float CPlayerMining::Factor() const
{
    std::shared_lock lock(m_lock);
    return m_factor;
}

// m_skills points at this object's own members, so the table holds only while the object stays at
// its address.
CPlayerSkills::CPlayerSkills(IObject* pOwner)
    : CComponent(pOwner), m_mining(pOwner), m_forestry(pOwner), m_agriculture(pOwner), m_fishing(pOwner),
      m_taming(pOwner), m_agility(pOwner), m_swimming(pOwner), m_combat(pOwner), m_hacking(pOwner),
      m_research(pOwner), m_exploration(pOwner), m_corporate(pOwner),
      m_skills{&m_mining,  &m_forestry, &m_agriculture, &m_fishing,  &m_taming,      &m_agility,
               &m_swimming, &m_combat,  &m_hacking,     &m_research, &m_exploration, &m_corporate}
{
}

void CPlayerSkills::SetOwner(int32_t playerId, bool local, CHUDSkills* pPanel)
{
    std::unique_lock lock(m_lock);
    m_playerId = playerId;
    m_local = local ? 1 : 0;
    m_panel = local ? pPanel : nullptr;
}

int32_t CPlayerSkills::PlayerId() const
{
    std::shared_lock lock(m_lock);
    return m_playerId;
}

}  // namespace Actors
