/*
 * Fills, checks and stores the settings of one world, either a new one or the one in
 * m_worlds->m_selected, depending on m_mode. OnEnter adapts captions and enabled fields to the
 * mode and loads the stored values; Update calls Save when the confirm button is hit. Save builds
 * a local WorldEntry through FillEntry and hands it to the world list only after the checks pass,
 * so a refusal leaves the stored world unchanged. A failure code becomes a notice that leads back
 * to the form. m_mode must therefore be set before OnEnter and stay the same until the form is
 * left.
 */
#include "menus/mm_new_game.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/md5.h"
#include "core/random.h"
#include "core/utf.h"
#include "game/game_info.h"
#include "menus/form_values.h"
#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"
#include "util/file_system.h"

namespace App {

namespace {

constexpr uint32_t kEveryClass = 0x3f;
constexpr uint32_t kUserClasses = 0x17;
constexpr uint32_t kPasswordClasses = 0x1f;
constexpr uint32_t kDigits = 4;
constexpr uint32_t kSeedLength = 16;

// 16 printable characters from "!" to "~".
std::u16string RandomSeed()
{
    std::u16string seed;
    for (uint32_t i = 0; i < kSeedLength; ++i) {
        // The remainder runs from 0 to 93, so the code runs from 33 (an exclamation mark) to 126
        // (a tilde); a space, 32, cannot occur.
        seed.push_back(static_cast<char16_t>(Math::RandomU64() % 94 + 33));
    }
    return seed;
}

bool PathExists(const std::u16string& path)
{
    // The error_code overload keeps a failed lookup from throwing; such a lookup counts as not
    // existing. symlink_status does not follow links, so a link whose target is gone still counts
    // as an existing path.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(Util::WideToUtf8(path), error));
}

}  // namespace

CMMNewGame::CMMNewGame(IObject* pMenu, CMenuLayer* pParent)
    : CMenuLayer(pMenu, kMainNewGame, pParent), m_worlds(&CGameInfo::Get().m_worldList)
{
}

void CMMNewGame::Init()
{
    SetUpMenuList(m_list, 7.5f, 25.0f);
    SetUpTextField(m_name, kNameKey, UI::CUITextField::kModeText, kEveryClass, kNameLength);
    SetUpTextField(m_seed, kSeedKey, UI::CUITextField::kModeText, kEveryClass, kNameLength);
    SetUpTextField(m_user, kUserKey, UI::CUITextField::kModeText, kUserClasses, kNameLength);
    SetUpTextField(m_currentPassword, kCurrentPasswordKey, UI::CUITextField::kModePassword, kPasswordClasses,
                   kNameLength);
    SetUpTextField(m_password, kPasswordNewKey, UI::CUITextField::kModePassword, kPasswordClasses, kNameLength);
    SetUpTextField(m_confirmation, kConfirmationNewKey, UI::CUITextField::kModePassword, kPasswordClasses,
                   kNameLength);
    SetUpTextField(m_joinPassword, kJoinPasswordKey, UI::CUITextField::kModePassword, kPasswordClasses, kNameLength);
    SetUpTextField(m_port, kPortKey, UI::CUITextField::kModeInteger, kDigits, 5, u"16555");
    SetUpTextField(m_playerLimit, kPlayerLimitKey, UI::CUITextField::kModeInteger, kDigits, 10, u"8");
    m_worldType.m_textKey = kWorldTypeKey;
    m_open.m_textKey = kOpenKey;
    m_open.m_primaryCallback = [this] { UpdateJoinFields(); };
    m_option.m_textKey = kOptionKey;
    m_option.m_ticked = 1;
    m_range.m_captionKey = kRangeKey;
    m_range.m_min = 4.0f;
    m_range.m_max = 36.0f;
    m_range.m_precision = 0;
    m_range.m_value = 8.0f;

    // The order here is the order of the form's rows. The list's one separator object appears
    // three times to divide the groups. m_option is left out, so Init, Load and Release must each
    // handle it on their own.
    UI::CUIOption* const rows[] = {&m_name,    &m_seed,         &m_worldType,    &m_list.m_separator,
                                   &m_user,    &m_currentPassword, &m_password,  &m_confirmation,
                                   &m_list.m_separator, &m_open, &m_joinPassword, &m_port,
                                   &m_playerLimit, &m_list.m_separator, &m_range};
    AddFormRows(m_list, rows);
    m_option.Init();
    m_range.SetValue(8.0f);
    m_list.Init();

    SetUpLabel(m_title, kTitleNewKey, SmallBatch(), UI::kAlignStart, UI::kAlignStart, 10.0f, 75.0f, 35.0f);
    SetUpCaptionButton(m_back, kBackKey, UI::kAlignStart, 75.0f);
    SetUpCaptionButton(m_confirm, kCreateKey, UI::kAlignEnd, 75.0f);
}

void CMMNewGame::Load()
{
    PostInitMenuList(m_list);
    m_option.PostInit();
}

void CMMNewGame::OnResize(CPanel* /*pPanel*/)
{
    m_list.Layout();
    m_back.Layout();
    m_confirm.Layout();
}

void CMMNewGame::OnEnter(int32_t previous)
{
    // Back from a refusal, the form keeps everything the player typed.
    const bool returning = previous == kMainNotice;
    // Reset is skipped after a notice because it would act on the fields whose contents have to
    // survive.
    if (!returning) {
        m_list.Reset();
    }
    m_back.Reset();
    const bool edit = m_mode == kModeEdit;
    m_title.m_textKey = edit ? kTitleEditKey : kTitleNewKey;
    m_title.Init();
    m_confirm.m_captionKey = edit ? kSaveKey : kCreateKey;
    // Init gave the button its caption key once; the mode can differ at each entry, so the caption
    // object has to receive the new key as well as m_captionKey.
    m_confirm.m_caption.SetKey(m_confirm.m_captionKey);
    SetFieldCaption(m_password, edit ? kPasswordEditKey : kPasswordNewKey);
    SetFieldCaption(m_confirmation, edit ? kConfirmationEditKey : kConfirmationNewKey);
    // A new world has no earlier password to prove, so this row shows in edit mode only. It is set
    // before Relayout below so that the list is laid out with the right rows.
    m_currentPassword.m_hidden = edit ? 0 : 1;
    if (edit) {
        m_seed.Disable();
        m_worldType.m_state = UI::kStateDisabled;
        const WorldEntry* pWorld = m_worlds->m_selected;
        // Stored values are loaded on a fresh entry only; after a notice they would overwrite what
        // the player typed.
        if (!returning && pWorld != nullptr) {
            m_name.SetText(pWorld->m_name);
            m_seed.SetText(pWorld->m_seedText);
            m_user.SetText(pWorld->m_hostUserName);
            m_open.m_ticked = pWorld->m_open;
            // The form never shows the stored join password: the placeholder only says that there
            // is one. FillEntry compares the field with the same text to tell an untouched field
            // from a new password.
            m_joinPassword.SetText(pWorld->m_joinPasswordFlag != 0 ? kPasswordPlaceholder : u"");
            m_port.SetText(DecimalText(pWorld->m_port));
            m_playerLimit.SetText(DecimalText(pWorld->m_maxPlayers));
            m_option.m_ticked = pWorld->m_option;
            m_worldType.m_ticked = pWorld->m_worldType == 1 ? 1 : 0;
            m_range.SetValue(static_cast<float>(pWorld->m_range));
            for (UI::CUITextField* pField : {&m_currentPassword, &m_password, &m_confirmation}) {
                pField->SetText(u"");
            }
        }
    } else {
        // The same object serves both modes, so what an earlier edit disabled has to be enabled
        // again for a new world.
        if (!m_seed.IsEnabled()) {
            m_seed.BeginEdit(UI::CUITextField::kAllParts);
        }
        if (m_worldType.m_state == UI::kStateDisabled) {
            m_worldType.m_state = UI::kStateIdle;
        }
    }
    m_list.Relayout();
    m_confirm.Reset();
    m_confirm.Layout();
    m_list.Layout();
    m_list.Update();
    // m_open.m_ticked may have been assigned directly above, so the dependent fields are brought
    // in line with it here, not left to the checkbox's callback.
    UpdateJoinFields();
    m_option.m_state = UI::kStateDisabled;
}

void CMMNewGame::UpdateJoinFields()
{
    for (UI::CUITextField* pField : {&m_joinPassword, &m_port, &m_playerLimit}) {
        if (m_open.m_ticked == 0) {
            pField->Disable();
        } else if (!pField->IsEnabled()) {
            // Called only for a field that is disabled at this point, so a field already in use is
            // not started afresh.
            pField->BeginEdit(UI::CUITextField::kAllParts);
        }
    }
}

bool CMMNewGame::Update(int32_t* pNext, ConfirmInfo* pRequest)
{
    // The back action is read before the list handles its input, so the value used below does not
    // depend on what the list does in this call. A hit on the confirm button still wins over it.
    const bool back = IsBackActive();
    m_list.Update();
    if (m_confirm.UpdateInput()) {
        PlaySelectSound();
        const int32_t result = Save();
        if (result == kSaved) {
            *pNext = ParentId();
        } else {
            *pNext = kMainNotice;
            pRequest->m_yesCallback = nullptr;
            // The notice returns to the id that matches the mode, so the form comes back as the
            // same kind of page and OnEnter sees kMainNotice as the previous one.
            pRequest->m_yesPage = m_mode == kModeEdit ? kMainEditGame : kMainNewGame;
            // The failure code is the index into kFailureKeys, so whatever Save returns, including
            // the result of UpdateWorld, must lie between 0 and 5. Entry 0 is not reached, since
            // kSaved took the other branch.
            pRequest->m_messageKey = kFailureKeys[result];
        }
        return true;
    }
    if (m_back.UpdateInput() || back) {
        PlayBackSound();
        *pNext = ParentId();
        return true;
    }
    return false;
}

// Decides whether an edit may touch the host password. kSaved here means only that the check
// passed; nothing has been written yet.
int32_t CMMNewGame::CheckPasswords(const WorldEntry& stored) const
{
    const std::u16string& current = m_currentPassword.m_textValue;
    // With both fields blank no change is asked for, and FillEntry uses the same condition to keep
    // the stored password.
    if (m_password.m_textValue.empty() && current.empty()) {
        return kSaved;
    }
    // Tested before the current password, so a form with both mistakes reports the mismatch.
    if (m_password.m_textValue != m_confirmation.m_textValue) {
        return kFailMismatch;
    }
    if (stored.m_userPasswordFlag != 0) {
        // Only digests are compared, as the entry holds no plain text. A blank current password is
        // digested and compared like any other.
        return Util::PasswordDigest::FromPassword(current) == stored.m_userPassword ? kSaved : kFailWrongPassword;
    }
    // Without a stored password there is nothing to prove: a blank field passes, and anything
    // typed there is refused as wrong.
    return current.empty() ? kSaved : kFailWrongPassword;
}

// Copies the form into entry without checking it. pStored is null for a new world; for an edit,
// entry must already be a copy of *pStored, because the values skipped below keep what that copy
// holds.
void CMMNewGame::FillEntry(WorldEntry& entry, const WorldEntry* pStored) const
{
    entry.m_name = m_name.m_textValue;
    if (pStored == nullptr) {
        // The seed is taken for a new world only, and a blank field gets a random one. An edit
        // keeps the seed the world was made with.
        entry.m_seedText = m_seed.m_textValue.empty() ? RandomSeed() : m_seed.m_textValue;
    }
    entry.m_hostUserName = m_user.m_textValue;
    entry.m_open = m_open.m_ticked != 0 ? 1 : 0;
    entry.m_port = static_cast<uint16_t>(ParseInteger(m_port.m_textValue));
    entry.m_maxPlayers = static_cast<uint32_t>(ParseInteger(m_playerLimit.m_textValue));
    // An edited world whose join password field still shows the placeholder keeps its join password.
    const bool keepJoinPassword = pStored != nullptr && pStored->m_joinPasswordFlag != 0 &&
                                  m_joinPassword.m_textValue == kPasswordPlaceholder;
    if (!keepJoinPassword) {
        TakePassword(m_joinPassword.m_textValue, entry.m_joinPasswordFlag, entry.m_joinPassword);
    }
    // An edited world keeps its host password unless the player typed the current one or a new one.
    const bool keepHostPassword =
        pStored != nullptr && m_password.m_textValue.empty() && m_currentPassword.m_textValue.empty();
    if (!keepHostPassword) {
        TakePassword(m_password.m_textValue, entry.m_userPasswordFlag, entry.m_userPassword);
    }
    entry.m_option = m_option.m_ticked != 0 ? 1 : 0;
    entry.m_worldType = m_worldType.m_ticked != 0 ? 1 : 0;
    // The cast drops any fraction, and the slider's bounds from Init, 4 to 36, fit in the byte.
    entry.m_range = static_cast<uint8_t>(static_cast<int32_t>(m_range.m_value));
}

int32_t CMMNewGame::Save()
{
    WorldEntry entry;
    const WorldEntry* pStored = nullptr;
    if (m_mode == kModeEdit) {
        pStored = m_worlds->m_selected;
        if (pStored == nullptr) {
            // Without a selected world there is nothing to update, and the refusal shares the code
            // for a failed rename.
            return kFailRename;
        }
        // Starting from a copy carries over the fields the form does not show, such as the folder.
        entry = *pStored;
        if (const int32_t failure = CheckPasswords(*pStored); failure != kSaved) {
            return failure;
        }
    } else if (m_password.m_textValue != m_confirmation.m_textValue) {
        // A new world needs just this check, as no earlier password exists.
        return kFailMismatch;
    }
    FillEntry(entry, pStored);
    // Names become a folder and a user record: empty ones, overlong ones and control characters are refused.
    const bool namesAcceptable =
        IsAcceptableName(entry.m_name, kNameLength) && IsAcceptableName(entry.m_hostUserName, kNameLength);
    if (pStored != nullptr) {
        if (!namesAcceptable) {
            return kFailIncomplete;
        }
        return m_worlds->UpdateWorld(entry);
    }
    // A blank player limit or a typed 0 must not produce a world without room for players, so a
    // limit of 0 counts as an incomplete form.
    if (!namesAcceptable || entry.m_maxPlayers == 0) {
        return kFailIncomplete;
    }
    return SaveNew(entry);
}

int32_t CMMNewGame::SaveNew(const WorldEntry& entry)
{
    const std::u16string folder = m_worlds->FolderFor(entry.m_name);
    // Tested before EnsureFolder, which would make the folder and so hide whether a world of that
    // name was there already.
    if (PathExists(folder)) {
        return kFailExists;
    }
    // A folder that cannot be made or an information file that cannot be written is the world list's to log.
    if (Util::EnsureFolder(folder)) {
        m_worlds->SaveWorldInfo(entry, false, folder);
    }
    return kSaved;
}

void CMMNewGame::Render()
{
    m_title.Render(nullptr);
    m_list.Render();
    m_back.Render();
    m_confirm.Render();
}

}  // namespace App
