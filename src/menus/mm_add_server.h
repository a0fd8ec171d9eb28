#pragma once
// The add-server page: the form that adds a server to the saved server list (page 9) or edits the selected one
// (page 10); one object serves both ids and the main menu sets its mode before entering it. Passwords are never
// stored, only their digests, which the client later sends when it joins. A refused password check shows a notice
// whose OK comes back to a fresh form. Main thread.

#include <cstdint>

#include "menus/main_menu_layer.h"
#include "menus/menu.h"
#include "ui/button.h"
#include "ui/container.h"
#include "ui/label.h"
#include "ui/text_field.h"

namespace App {

struct ServerEntry;
class CGameServerList;

class CMMAddServer final : public CMenuLayer<MainMenuLayer> {
public:
    enum Mode : uint8_t { kModeAdd = 0, kModeEdit = 1 };

    static constexpr uint64_t kTitleAddKey = 0xc92f2e01ae8b909dull;
    static constexpr uint64_t kTitleEditKey = 0xd4a677b7ef3fff62ull;
    static constexpr uint64_t kBackKey = 0x4e71c3e6fa3040f6ull;
    static constexpr uint64_t kAddKey = 0xf77892543e21f460ull;
    static constexpr uint64_t kSaveKey = 0xa0db3aaf94f7470cull;
    static constexpr uint64_t kNameKey = 0x573931f89161ae44ull;
    static constexpr uint64_t kAddressKey = 0x42f31bd9ecd727d5ull;
    static constexpr uint64_t kPortKey = 0x9ffa5b6fda0a2d20ull;
    static constexpr uint64_t kServerPasswordKey = 0xb424598a0d9f60ceull;
    static constexpr uint64_t kUserKey = 0x98257838b1cc94c9ull;
    static constexpr uint64_t kCurrentPasswordKey = 0x2bbf2072851fe704ull;
    static constexpr uint64_t kPasswordAddKey = 0x3b342c6b76712f0eull;
    static constexpr uint64_t kPasswordEditKey = 0x1df79faaedea763bull;
    static constexpr uint64_t kConfirmationAddKey = 0x696de28004ddc9b5ull;
    static constexpr uint64_t kConfirmationEditKey = 0x93e908b39343cb20ull;
    static constexpr uint64_t kWrongPasswordKey = 0xf00c74cfcf7d8b59ull;
    static constexpr uint64_t kMismatchKey = 0x9a13445c5b235210ull;
    // What edit mode shows in the server password field of an entry that has a server password.
    static constexpr const char16_t* kPasswordPlaceholder = u"********";
    static constexpr size_t kNameLength = 32;

    CMMAddServer(IObject* pMenu, CMenuLayer* pParent);
    ~CMMAddServer() override = default;

    void Init() override;
    void Load() override;
    void Release() override { m_list.Release(); }
    void OnResize(CPanel* pPanel) override;
    void OnEnter(int32_t previous) override;
    bool Update(int32_t* pNext, ConfirmInfo* pRequest) override;
    void Render() override;

    // The key of the refusal of the password fields, or 0 when they pass.
    uint64_t CheckPasswords(const ServerEntry& entry) const;
    // The entry from the form over the start entry.
    void FillEntry(ServerEntry& entry, bool edited) const;

    uint8_t m_mode = kModeAdd;
    UI::CUILabel m_title;
    UI::CUITextField m_name;
    UI::CUITextField m_address;
    UI::CUITextField m_port;
    UI::CUITextField m_serverPassword;
    UI::CUITextField m_user;
    UI::CUITextField m_currentPassword;
    UI::CUITextField m_password;
    UI::CUITextField m_confirmation;
    UI::CUIButton m_back;
    UI::CUIButton m_confirm;
    UI::CUIContainer m_list;
    CGameServerList* m_servers = nullptr;
};

}  // namespace App
