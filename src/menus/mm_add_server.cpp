/*
 * Builds one form that either appends a server to the saved list or changes the selected one, with
 * m_mode deciding which. Init wires the fields into the list, and OnEnter then adapts captions,
 * visibility and texts to the mode. On confirm, Update works on a copy of the start entry:
 * CheckPasswords accepts or refuses, FillEntry merges the form into the copy, and the copy reaches
 * the list only if both names are acceptable. m_mode therefore has to be set before OnEnter runs.
 */
#include "menus/mm_add_server.h"

#include <string>

#include "core/md5.h"
#include "game/game_info.h"
#include "menus/form_values.h"
#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"

namespace App {

namespace {

// Bit masks of the character classes a field takes: 63 sets six bits, 31 leaves out the bit worth
// 32, 23 leaves out the one worth 8 as well, and 4 is a single bit that the other three contain
// too.
constexpr uint32_t kEveryClass = 63;
constexpr uint32_t kNoSpaceClasses = 31;
constexpr uint32_t kUserClasses = 23;
constexpr uint32_t kDigits = 4;
constexpr uint64_t kAddressLength = 64;

}  // namespace

CMMAddServer::CMMAddServer(IObject* pMenu, CMenuLayer* pParent)
    : CMenuLayer(pMenu, kMainAddServer, pParent), m_servers(&CGameInfo::Get().m_serverList)
{
}

void CMMAddServer::Init()
{
    SetUpMenuList(m_list, 7.5f, 25.0f);
    SetUpTextField(m_name, kNameKey, UI::CUITextField::kModeText, kEveryClass, kNameLength);
    SetUpTextField(m_address, kAddressKey, UI::CUITextField::kModeText, kNoSpaceClasses, kAddressLength);
    // Five characters are enough for the highest 16-bit port, 65535.
    SetUpTextField(m_port, kPortKey, UI::CUITextField::kModeInteger, kDigits, 5, u"16555");
    SetUpTextField(m_serverPassword, kServerPasswordKey, UI::CUITextField::kModePassword, kNoSpaceClasses,
                   kNameLength);
    SetUpTextField(m_user, kUserKey, UI::CUITextField::kModeText, kUserClasses, kNameLength);
    SetUpTextField(m_currentPassword, kCurrentPasswordKey, UI::CUITextField::kModePassword, kNoSpaceClasses,
                   kNameLength);
    SetUpTextField(m_password, kPasswordAddKey, UI::CUITextField::kModePassword, kNoSpaceClasses, kNameLength);
    SetUpTextField(m_confirmation, kConfirmationAddKey, UI::CUITextField::kModePassword, kNoSpaceClasses,
                   kNameLength);
    // The one separator object stands in two places and splits the form into three groups: name
    // and server password, address and port, then the user's fields.
    UI::CUIOption* const rows[] = {&m_name,  &m_serverPassword,  &m_list.m_separator, &m_address,
                                   &m_port,  &m_list.m_separator, &m_user,            &m_currentPassword,
                                   &m_password, &m_confirmation};
    AddFormRows(m_list, rows);
    m_list.Init();
    SetUpLabel(m_title, kTitleAddKey, SmallBatch(), UI::kAlignStart, UI::kAlignStart, 10.0f, 75.0f, 35.0f);
    SetUpCaptionButton(m_back, kBackKey, UI::kAlignStart, 75.0f);
    SetUpCaptionButton(m_confirm, kAddKey, UI::kAlignEnd, 75.0f);
}

void CMMAddServer::Load()
{
    PostInitMenuList(m_list);
}

void CMMAddServer::OnResize(CPanel* /*pPanel*/)
{
    m_list.Layout();
    m_back.Layout();
    m_confirm.Layout();
}

void CMMAddServer::OnEnter(int32_t /*previous*/)
{
    m_list.Reset();
    m_back.Reset();
    m_confirm.Reset();
    // Titles and captions are set in both modes, because a visit in edit mode would otherwise
    // leave its words in the add form.
    const bool edit = m_mode == kModeEdit;
    m_title.m_textKey = edit ? kTitleEditKey : kTitleAddKey;
    m_title.Init();
    m_confirm.m_captionKey = edit ? kSaveKey : kAddKey;
    m_confirm.m_caption.SetKey(m_confirm.m_captionKey);
    SetFieldCaption(m_password, edit ? kPasswordEditKey : kPasswordAddKey);
    SetFieldCaption(m_confirmation, edit ? kConfirmationEditKey : kConfirmationAddKey);
    m_currentPassword.m_hidden = edit ? 0 : 1;
    const ServerEntry* pEntry = m_servers->m_selected;
    if (edit && pEntry != nullptr) {
        m_name.SetText(pEntry->m_name);
        m_address.SetText(pEntry->m_address);
        m_user.SetText(pEntry->m_userName);
        m_port.SetText(DecimalText(pEntry->m_port));
        // The entry keeps a flag and a digest, not the text, so the password itself can't be
        // shown. FillEntry later recognises the placeholder as a field left alone.
        m_serverPassword.SetText(pEntry->m_joinPasswordFlag != 0 ? kPasswordPlaceholder : u"");
        // CheckPasswords and FillEntry read empty password fields as no change, so text from an
        // earlier visit has to go.
        for (UI::CUITextField* pField : {&m_currentPassword, &m_password, &m_confirmation}) {
            pField->SetText(u"");
        }
    }
    // The current password row may just have been hidden or shown and the confirm caption changed,
    // so both are laid out again.
    m_list.Relayout();
    m_confirm.Reset();
    m_confirm.Layout();
    m_list.Layout();
}

// In edit mode, leaving both the current and the new password empty passes at once, whatever the
// confirmation holds. Otherwise the confirmation is compared first, so a mismatch is reported
// before a wrong current password. An entry with a user password then needs the current one to
// match its digest; an entry without one needs the current field to be empty.
uint64_t CMMAddServer::CheckPasswords(const ServerEntry& entry) const
{
    const std::u16string& password = m_password.m_textValue;
    const std::u16string& current = m_currentPassword.m_textValue;
    if (m_mode == kModeEdit) {
        if (password.empty() && current.empty()) {
            return 0;
        }
        if (password != m_confirmation.m_textValue) {
            return kMismatchKey;
        }
        if (entry.m_userPasswordFlag != 0) {
            return Util::PasswordDigest::FromPassword(current) == entry.m_userPassword ? 0 : kWrongPasswordKey;
        }
        return current.empty() ? 0 : kWrongPasswordKey;
    }
    return !password.empty() && password != m_confirmation.m_textValue ? kMismatchKey : 0;
}

void CMMAddServer::FillEntry(ServerEntry& entry, bool edited) const
{
    entry.m_name = m_name.m_textValue;
    entry.m_address = m_address.m_textValue;
    entry.m_userName = m_user.m_textValue;
    entry.m_port = static_cast<uint16_t>(ParseInteger(m_port.m_textValue));
    // An edited entry whose server password field still shows the placeholder keeps its server password.
    if (!(edited && entry.m_joinPasswordFlag != 0 && m_serverPassword.m_textValue == kPasswordPlaceholder)) {
        // Also reached when the edited entry had no server password: eight asterisks typed there
        // count as a password, not as the placeholder.
        TakePassword(m_serverPassword.m_textValue, entry.m_joinPasswordFlag, entry.m_joinPassword);
    }
    // An edited entry keeps its user password unless the player typed the current one or a new one.
    if (!(edited && m_password.m_textValue.empty() && m_currentPassword.m_textValue.empty())) {
        // Typing just the current password is enough to get here, and TakePassword then receives
        // an empty new password.
        TakePassword(m_password.m_textValue, entry.m_userPasswordFlag, entry.m_userPassword);
    }
}

bool CMMAddServer::Update(int32_t* pNext, ConfirmInfo* pRequest)
{
    m_list.Update();
    if (!m_confirm.UpdateInput()) {
        if (m_back.UpdateInput() || IsBackActive()) {
            PlayBackSound();
            *pNext = ParentId();
            return true;
        }
        return false;
    }
    PlaySelectSound();
    const bool edit = m_mode == kModeEdit;
    ServerEntry* pSelected = m_servers->m_selected;
    // Working on a copy leaves the saved entry untouched when the passwords are refused or a name
    // is not acceptable.
    ServerEntry entry = edit && pSelected != nullptr ? *pSelected : ServerEntry{};
    if (const uint64_t refusal = CheckPasswords(entry); refusal != 0) {
        *pNext = kMainNotice;
        pRequest->m_yesCallback = nullptr;
        // The page id matches the current mode, so the notice's OK leads back to the same kind of
        // form.
        pRequest->m_yesPage = edit ? kMainEditServer : kMainAddServer;
        pRequest->m_messageKey = refusal;
        return true;
    }
    FillEntry(entry, edit);
    // Without a user name, or with a name that is empty, overlong or holds a control character, nothing is saved.
    if (IsAcceptableName(entry.m_name, kNameLength) && IsAcceptableName(entry.m_userName, kNameLength)) {
        if (!edit) {
            m_servers->m_entries.push_back(entry);
            m_servers->Save();
        } else if (pSelected != nullptr) {
            *pSelected = entry;
            m_servers->Save();
        }
    }
    *pNext = ParentId();
    return true;
}

void CMMAddServer::Render()
{
    m_title.Render(nullptr);
    m_list.Render();
    m_back.Render();
    m_confirm.Render();
}

}  // namespace App
