#pragma once
// A pawn's twelve skills: named slots that the head-up display's skills panel lists by their localised names. No
// rule reads or changes a skill's values yet; mining already knows how its level becomes a factor.
//
// Threads: a skill's values change only under that skill's lock; the player id, local flag and panel pointer only
// under the skills' lock.

#include <array>
#include <cstdint>
#include <shared_mutex>

#include "core/object.h"

namespace Actors {

class CHUDSkills;

class CPlayerSkill : public CComponent {
public:
    CPlayerSkill(IObject* pOwner, uint64_t nameKey) : CComponent(pOwner), m_nameKey(nameKey) {}
    ~CPlayerSkill() override = default;

    void Reset() override;

    uint64_t NameKey() const { return m_nameKey; }
    uint64_t Value(int index) const;

protected:
    mutable std::shared_mutex m_lock;
    uint64_t m_nameKey;
    uint64_t m_values[2] = {};
};

class CPlayerMining : public CPlayerSkill {
public:
    static constexpr uint64_t kNameKey = 0x57FB6D2DDFDAE855ull;

    explicit CPlayerMining(IObject* pOwner) : CPlayerSkill(pOwner, kNameKey) {}

    void Reset() override;
    // Level 0 gives 0.5, level 100 gives 3.0.
    virtual void SetLevel(uint32_t level);
    float Factor() const;

private:
    float m_factor = 1.0f;
};

// The other eleven add nothing but their name.
template <uint64_t Key>
class CPlayerNamedSkill : public CPlayerSkill {
public:
    static constexpr uint64_t kNameKey = Key;
    explicit CPlayerNamedSkill(IObject* pOwner) : CPlayerSkill(pOwner, Key) {}
};

using CPlayerForestry = CPlayerNamedSkill<0x13BF0045CA5AF8F1ull>;
using CPlayerAgriculture = CPlayerNamedSkill<0xE87BA5F94F232C2Eull>;
using CPlayerFishing = CPlayerNamedSkill<0x1008B37EE5D3D789ull>;
using CPlayerTaming = CPlayerNamedSkill<0x81D9CE31F120D913ull>;
using CPlayerAgility = CPlayerNamedSkill<0xF0E02BA8AEA8901Cull>;
using CPlayerSwimming = CPlayerNamedSkill<0x6B825FD616DDC2B4ull>;
using CPlayerCombat = CPlayerNamedSkill<0x0AD8FA4F68F3B71Dull>;
using CPlayerHacking = CPlayerNamedSkill<0x7B336202B48CB46Cull>;
using CPlayerResearch = CPlayerNamedSkill<0xDB11B7E4ADC87F90ull>;
using CPlayerExploration = CPlayerNamedSkill<0x736FDE7405AECEA6ull>;
using CPlayerCorporate = CPlayerNamedSkill<0x49320A89A4D173A0ull>;

class CPlayerSkills : public CComponent {
public:
    static constexpr int kSkillCount = 12;

    explicit CPlayerSkills(IObject* pOwner);
    ~CPlayerSkills() override = default;
    CPlayerSkills(const CPlayerSkills&) = delete;
    CPlayerSkills& operator=(const CPlayerSkills&) = delete;

    // The pawn's registration: its id and local flag, and on the local pawn the head-up display's skills panel.
    void SetOwner(int32_t playerId, bool local, CHUDSkills* pPanel);
    int32_t PlayerId() const;

    // In the order Mining, Forestry, Agriculture, Fishing, Taming, Agility, Swimming, Combat, Hacking, Research,
    // Exploration, Corporate.
    const std::array<CPlayerSkill*, kSkillCount>& Skills() const { return m_skills; }

    CPlayerMining m_mining;
    CPlayerForestry m_forestry;
    CPlayerAgriculture m_agriculture;
    CPlayerFishing m_fishing;
    CPlayerTaming m_taming;
    CPlayerAgility m_agility;
    CPlayerSwimming m_swimming;
    CPlayerCombat m_combat;
    CPlayerHacking m_hacking;
    CPlayerResearch m_research;
    CPlayerExploration m_exploration;
    CPlayerCorporate m_corporate;

private:
    mutable std::shared_mutex m_lock;
    int32_t m_playerId = -1;
    uint8_t m_local = 0;
    CHUDSkills* m_panel = nullptr;  // the head-up display's skills panel, local pawn only
    std::array<CPlayerSkill*, kSkillCount> m_skills;
};

}  // namespace Actors
