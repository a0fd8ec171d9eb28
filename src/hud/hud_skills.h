#pragma once
// The head-up display's place for the local player's twelve skills: one row per skill, each a framed strip with
// the skill's name, a level caption and a progress caption over a bar. The panel is built and destroyed with the
// display and holds the skills; no skill rule exists yet, so nothing binds, lays out or draws its rows and the
// panel shows nothing. A row can still be initialised and laid out on its own.
//
// Threads: the main thread.

#include <array>
#include <cstdint>

#include "core/object.h"
#include "ui/label.h"
#include "ui/sprite.h"
#include "ui/sprite_frame.h"

namespace UI {
class CUIText;
}

namespace Actors {

class CPlayerSkill;
class CPlayerSkills;

class CHUDSkill : public CComponent {
public:
    static constexpr uint64_t kLevelKey = 0x2ad67de2d7494e41;
    static constexpr uint64_t kProgressKey = 0x3c65ad2442e40f0c;
    static constexpr float kRowWidth = 400.0f;

    explicit CHUDSkill(IObject* pOwner = nullptr) : CComponent(pOwner) {}
    ~CHUDSkill() override = default;

    // The labels (the name from the bound skill), both frames' materials and sprites; then the layout.
    void Init() override;
    void Load() override;
    void OnResize(App::CPanel*) override { Layout(); }
    void Release() override;

    // Strip and row rectangles at the right edge of the viewport.
    void Layout();

    UI::Rect m_stripRect;
    UI::Rect m_rowRect;
    UI::SpriteParams m_frameParams;
    UI::CUISpriteFrame m_frame;
    UI::SpriteParams m_barParams;
    UI::CUISpriteFrame m_barFrame;
    UI::CUILabel m_name;
    UI::CUILabel m_level;
    UI::CUILabel m_progress;
    UI::CUIText* m_text = nullptr;          // the display's panel batch
    const CPlayerSkill* m_skill = nullptr;  // the bound skill
};

class CHUDSkills : public CComponent {
public:
    static constexpr int kRowCount = 12;

    explicit CHUDSkills(IObject* pOwner = nullptr);
    ~CHUDSkills() override = default;
    CHUDSkills(const CHUDSkills&) = delete;
    CHUDSkills& operator=(const CHUDSkills&) = delete;

    std::array<CHUDSkill, kRowCount> m_rows;
    std::array<CHUDSkill*, kRowCount> m_table;
    CPlayerSkills* m_skills = nullptr;  // the local pawn's, set by the display's Init
};

}  // namespace Actors
