/*
 * Checks that CPlayerSkills lists its skills in a fixed order with zero values, and that
 * CPlayerMining turns a level into a factor.
 */
#include <gtest/gtest.h>

#include "player/player_skills.h"

namespace {

using namespace Actors;

TEST(PlayerSkills, TwelveSkillsInTheirOrderWithTheirNameKeys)
{
    CPlayerSkills skills(nullptr);
    const uint64_t keys[12] = {0x57FB6D2DDFDAE855ull, 0x13BF0045CA5AF8F1ull, 0xE87BA5F94F232C2Eull,
                               0x1008B37EE5D3D789ull, 0x81D9CE31F120D913ull, 0xF0E02BA8AEA8901Cull,
                               0x6B825FD616DDC2B4ull, 0x0AD8FA4F68F3B71Dull, 0x7B336202B48CB46Cull,
                               0xDB11B7E4ADC87F90ull, 0x736FDE7405AECEA6ull, 0x49320A89A4D173A0ull};
    for (int i = 0; i < CPlayerSkills::kSkillCount; ++i) {
        // Compared index by index, so swapping two skills fails even though the set of keys is the
        // same.
        EXPECT_EQ(skills.Skills()[i]->NameKey(), keys[i]) << i;
        EXPECT_EQ(skills.Skills()[i]->Value(0), 0u);
        EXPECT_EQ(skills.Skills()[i]->Value(1), 0u);
    }
    // Compares addresses: the list must point at the member itself, not at a copy.
    EXPECT_EQ(skills.Skills()[0], &skills.m_mining);
    EXPECT_EQ(skills.PlayerId(), -1);
    skills.SetOwner(5, true, nullptr);
    EXPECT_EQ(skills.PlayerId(), 5);
}

TEST(PlayerSkills, TheMiningLevelBecomesItsFactorAndResetRestoresOne)
{
    CPlayerMining mining(nullptr);
    EXPECT_FLOAT_EQ(mining.Factor(), 1.0f);
    struct Case {
        uint32_t level;
        float factor;
    };
    // The cases lie on 0.5 + level / 40: level 40 gives 1.5 and level 100 gives 3.
    for (const Case& c : {Case{0, 0.5f}, Case{40, 1.5f}, Case{100, 3.0f}}) {
        mining.SetLevel(c.level);
        EXPECT_FLOAT_EQ(mining.Factor(), c.factor) << c.level;
    }
    // Reset returns to 1, the factor of a new object, not to the 0.5 of level 0.
    mining.Reset();
    EXPECT_FLOAT_EQ(mining.Factor(), 1.0f);
}

}  // namespace
