#pragma once
// The new-game page: the form in which a player creates a local world (page 5) or changes the settings of the world
// selected on the start-game page (page 6); one object serves both ids and the main menu sets its mode before
// entering it. A refused form shows one of five notices and comes back with everything typed still in place.
// Main thread.

#include <cstdint>

#include "menus/main_menu_layer.h"
#include "menus/menu.h"
#include "ui/button.h"
#include "ui/checkbox.h"
#include "ui/container.h"
#include "ui/label.h"
#include "ui/slider.h"
#include "ui/text_field.h"

namespace App {

struct WorldEntry;
class CGameWorldList;

class CMMNewGame final : public CMenuLayer<MainMenuLayer> {
public:
    enum Mode : uint8_t { kModeNew = 0, kModeEdit = 1 };

    // The refusals, each with its notice.
    enum Failure : int32_t {
        kSaved = 0,
        kFailExists = 1,
        kFailIncomplete = 2,
        kFailWrongPassword = 3,
        kFailMismatch = 4,
        kFailRename = 5,
    };

    static constexpr uint64_t kTitleNewKey = 0xa105fb2f6499f2bfull;
    static constexpr uint64_t kTitleEditKey = 0xef1befd54b337513ull;
    static constexpr uint64_t kBackKey = 0x4e71c3e6fa3040f6ull;
    static constexpr uint64_t kCreateKey = 0xf675352833948988ull;
    static constexpr uint64_t kSaveKey = 0x82ad357248d5bdd9ull;
    static constexpr uint64_t kNameKey = 0xb853884345696684ull;
    static constexpr uint64_t kSeedKey = 0x5bbccb9db557a2daull;
    static constexpr uint64_t kWorldTypeKey = 0x0e3091edb07d87feull;
    static constexpr uint64_t kUserKey = 0x12a691cba3809ddaull;
    static constexpr uint64_t kPasswordNewKey = 0xf82c3f23b3b85357ull;
    static constexpr uint64_t kConfirmationNewKey = 0xa8e94645c1a18a00ull;
    static constexpr uint64_t kCurrentPasswordKey = 0x4d9c9723eca4f00dull;
    static constexpr uint64_t kPasswordEditKey = 0x9a8a1e864150503eull;
    static constexpr uint64_t kConfirmationEditKey = 0xd7fe30149b856af1ull;
    static constexpr uint64_t kOpenKey = 0x5a08a574cd89f3eaull;
    static constexpr uint64_t kJoinPasswordKey = 0x34e702b915c8150full;
    static constexpr uint64_t kPortKey = 0x1e557a9ed9a8310dull;
    static constexpr uint64_t kPlayerLimitKey = 0x464c75c0e6f0e9f1ull;
    static constexpr uint64_t kOptionKey = 0xe43c375431509840ull;
    static constexpr uint64_t kRangeKey = 0x39ab5b4eb6dfe5a7ull;
    static constexpr uint64_t kFailureKeys[6] = {0,
                                                 0x4bc3de525343ac24ull,
                                                 0x8d556c87c474ee66ull,
                                                 0xf00c74cfcf7d8b59ull,
                                                 0x9a13445c5b235210ull,
                                                 0xc2e830d71d82d83cull};
    // What edit mode shows in the join password field of a world that has a join password.
    static constexpr const char16_t* kPasswordPlaceholder = u"********";
    static constexpr size_t kNameLength = 32;

    CMMNewGame(IObject* pMenu, CMenuLayer* pParent);
    ~CMMNewGame() override = default;

    void Init() override;
    void Load() override;
    // The option box is kept outside the rows: the list does not release it.
    void Release() override
    {
        m_list.Release();
        m_option.Release();
    }
    void OnResize(CPanel* pPanel) override;
    void OnEnter(int32_t previous) override;
    bool Update(int32_t* pNext, ConfirmInfo* pRequest) override;
    void Render() override;

    // The open-to-others checkbox's callback: its three fields are enabled only while it is ticked.
    void UpdateJoinFields();
    // Checks the form and writes the world: 0 when saved, else the failure code.
    int32_t Save();

    uint8_t m_mode = kModeNew;
    UI::CUILabel m_title;
    UI::CUITextField m_user;
    UI::CUITextField m_currentPassword;
    UI::CUITextField m_password;
    UI::CUITextField m_confirmation;
    UI::CUITextField m_name;
    UI::CUITextField m_seed;
    UI::CUICheckbox m_open;
    UI::CUITextField m_joinPassword;
    UI::CUITextField m_port;
    UI::CUITextField m_playerLimit;
    UI::CUICheckbox m_option;
    UI::CUICheckbox m_worldType;
    UI::CUISlider m_range;
    UI::CUIButton m_back;
    UI::CUIButton m_confirm;
    UI::CUIContainer m_list;
    CGameWorldList* m_worlds = nullptr;

private:
    // The password fields' checks of step 1; 0 when they pass.
    int32_t CheckPasswords(const WorldEntry& stored) const;
    // The entry from the form over the start entry.
    void FillEntry(WorldEntry& entry, const WorldEntry* pStored) const;
    int32_t SaveNew(const WorldEntry& entry);
};

}  // namespace App
