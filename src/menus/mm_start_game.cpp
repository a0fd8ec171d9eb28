/*
 * Lists the local worlds and sends the chosen one on to be played, edited or deleted. Each row
 * keeps a pointer into m_worlds->m_entries, so a Refresh of the world list has to be followed by
 * RebuildWorldRows before the rows are used again. Row callbacks only record the choice in
 * m_selection and m_activate; Update acts on it after the list has handled its input. The other
 * pages receive the world through m_worlds->m_selected. Deletion runs through a notice that works
 * on a saved folder name and then rebuilds the rows.
 */
#include "menus/mm_start_game.h"

#include "game/game_info.h"
#include "menus/menu_notices.h"
#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"
#include "menus/world_folders.h"

namespace App {

CMMStartGame::CMMStartGame(IObject* pMenu, CMenuLayer* pParent)
    : CMenuLayer(pMenu, kMainStartGame, pParent), m_worlds(&CGameInfo::Get().m_worldList)
{
}

void CMMStartGame::Init()
{
    SetUpRowList(m_list, m_rowFrames, m_highlight);
    SetUpLabel(m_title, kTitleKey, SmallBatch(), UI::kAlignStart, UI::kAlignStart, 10.0f, 50.0f, 35.0f);
    m_versionStyle = VersionStyle(UI::kAlignStart, 50.0f, 35.0f);
    SetUpCaptionButton(m_back, kBackKey, UI::kAlignStart, 50.0f);
    SetUpCaptionButton(m_play, kPlayKey, UI::kAlignEnd, 50.0f);
    SetUpCaptionButton(m_edit, kEditKey, UI::kAlignEnd, 0.0f);
    SetUpCaptionButton(m_new, kNewKey, UI::kAlignEnd, 0.0f);
    SetUpCaptionButton(m_delete, kDeleteKey, UI::kAlignEnd, 0.0f);
    // Comes after the set-up of all the buttons: three of them were given offset 0 and get their
    // real places here.
    PlaceButtons();
}

void CMMStartGame::PlaceButtons()
{
    UI::CUIButton* const buttons[] = {&m_play, &m_edit, &m_new, &m_delete};
    // Each gap belongs to the button at the same index, so both arrays must keep the same length
    // and order, and the count passed below must match them.
    const float gaps[] = {0.0f, 25.0f, 25.0f, 50.0f};
    PlaceLeftward(buttons, gaps, 4);
}

void CMMStartGame::Load()
{
    PostInitRowList(m_list, m_rowFrames, m_highlight);
}

void CMMStartGame::Release()
{
    ReleaseRowList(m_list, m_rowFrames, m_highlight);
}

void CMMStartGame::OnResize(CPanel* /*pPanel*/)
{
    m_list.Layout();
    for (UI::CUIButton* pButton : {&m_back, &m_delete, &m_new, &m_edit, &m_play}) {
        pButton->Layout();
    }
}

void CMMStartGame::OnEnter(int32_t previous)
{
    m_worlds->Refresh();
    // Coming back from editing, a question or a notice keeps the selected row; any other way in
    // starts at the first world.
    if (previous != kMainEditGame && previous != kMainConfirm && previous != kMainNotice) {
        m_selection = 0;
    }
    RebuildWorldRows();
    m_list.Reset();
    m_list.Layout();
    m_list.Update();
    for (UI::CUIButton* pButton : {&m_back, &m_delete, &m_new, &m_edit, &m_play}) {
        pButton->Reset();
    }
    const bool rows = !m_rows.empty();
    // The list's Reset and Update ran after the rebuild, so the pressed look and the selection are
    // applied once more.
    if (rows && m_selection < m_rows.size()) {
        UI::CUIDataBox<2>& box = m_rows[m_selection]->m_box;
        box.m_state = UI::kStatePressed;
        box.m_clickCallback(box.m_rowIndex);
    }
    for (UI::CUIButton* pButton : {&m_delete, &m_edit, &m_play}) {
        EnableButton(*pButton, rows);
    }
    // Drops a double-click left over from before, which would otherwise start a world in the first
    // Update.
    m_activate = 0;
}

void CMMStartGame::RebuildWorldRows()
{
    // The list holds plain pointers to boxes owned by m_rows, so it is emptied before those boxes
    // are destroyed.
    m_list.m_rows.clear();
    m_rows.clear();
    for (WorldEntry& world : m_worlds->m_entries) {
        // Each row is allocated on its own, so the box address given to the list stays valid while
        // m_rows grows and moves its pointers.
        auto row = std::make_unique<WorldRow>();
        row->m_entry = &world;
        UI::CUIDataBox<2>& box = row->m_box;
        box.m_lines[0].text = world.m_name + u" (User: " + world.m_hostUserName + u")";
        box.m_lines[0].style.size = 7.5f;
        box.m_lines[1].text = world.m_dateText;
        box.m_lines[1].style.size = 6.5f;
        box.m_frame = &m_rowFrames;
        // The index is taken before the row is added, so it equals the row's place in m_rows: 0
        // for the first world.
        box.m_rowIndex = static_cast<int32_t>(m_rows.size());
        box.m_clickCallback = [this](int32_t index) { SelectRow(index); };
        box.m_doubleClickCallback = [this](int32_t index) { ActivateRow(index); };
        box.Reset();
        m_list.m_rows.push_back(&box);
        m_rows.push_back(std::move(row));
    }
    const uint32_t count = static_cast<uint32_t>(m_rows.size());
    if (m_selection >= count) {
        // With rows 0 to 2 and row 2 selected, deleting that world leaves a count of 2 and moves
        // the selection to 1. With a count of 0 the unsigned subtraction wraps to the largest
        // value.
        m_selection = count - 1;  // kNoSelection without rows
    }
    m_list.m_selectedRow = static_cast<int32_t>(m_selection);
    m_list.Relayout();
    if (m_selection != kNoSelection) {
        UI::CUIDataBox<2>& box = m_rows[m_selection]->m_box;
        if (box.m_state != UI::kStatePressed) {
            box.m_state = UI::kStatePressed;
            // Goes through the click callback so that a selection made here takes the same path,
            // SelectRow, as one made by the player.
            box.m_clickCallback(box.m_rowIndex);
        }
        m_list.m_selectedRow = static_cast<int32_t>(m_selection);
    }
    for (UI::CUIButton* pButton : {&m_delete, &m_edit, &m_play}) {
        EnableButton(*pButton, count != 0);
    }
}

void CMMStartGame::SelectRow(int32_t index)
{
    const uint32_t selected = static_cast<uint32_t>(index);
    // The old row is released only if it is a different one and still exists; clicking the
    // selected row again leaves it pressed. The new row's pressed state is not set here.
    if (selected != m_selection && m_selection < m_rows.size()) {
        m_rows[m_selection]->m_box.m_state = UI::kStateIdle;
    }
    m_selection = selected;
    m_list.m_selectedRow = index;
}

void CMMStartGame::ActivateRow(int32_t index)
{
    m_activate = 1;
    // The selection is stored too, so that Update finds the double-clicked world through
    // SelectedEntry.
    m_selection = static_cast<uint32_t>(index);
}

WorldEntry* CMMStartGame::SelectedEntry() const
{
    // The bounds test also covers kNoSelection, which is larger than any row index, so callers get
    // null when nothing is selected.
    return m_selection < m_rows.size() ? m_rows[m_selection]->m_entry : nullptr;
}

bool CMMStartGame::Update(int32_t* pNext, ConfirmInfo* pRequest)
{
    const bool back = IsBackActive();
    m_list.Update();

    // Read after the list's update, so a row clicked in this call is already the selected one.
    WorldEntry* pSelected = SelectedEntry();
    const bool activate = m_activate != 0;
    // Cleared as soon as it is read, so one double-click acts once even if no world is selected.
    m_activate = 0;
    // A double-click skips the play button's input and the select sound below.
    if (activate || m_play.UpdateInput()) {
        if (!activate) {
            PlaySelectSound();
        }
        if (pSelected != nullptr) {
            m_worlds->m_selected = pSelected;
            *pNext = kMainExitHost;
            return true;
        }
    }
    // The button is polled before the selection is tested, so its input is handled even when the
    // list is empty.
    if (m_edit.UpdateInput() && pSelected != nullptr) {
        PlaySelectSound();
        m_worlds->m_selected = pSelected;
        *pNext = kMainEditGame;
        return true;
    }
    if (m_new.UpdateInput()) {
        PlaySelectSound();
        *pNext = kMainNewGame;
        return true;
    }
    if (m_delete.UpdateInput() && pSelected != nullptr) {
        PlaySelectSound();
        *pNext = kMainConfirm;
        pRequest->m_messageKey = kDeleteQuestionKey;
        pRequest->SetCallbacks([this] { ConfirmDelete(); }, nullptr);
        pRequest->m_noPage = kMainStartGame;
        pRequest->m_yesPage = kMainStartGame;
    }
    if (m_back.UpdateInput() || back) {
        PlayBackSound();
        *pNext = ParentId();
        return true;
    }
    return false;
}

void CMMStartGame::ConfirmDelete()
{
    const WorldEntry* pSelected = SelectedEntry();
    // The folder name is copied, because a pointer to the entry would not outlive a Refresh of the
    // world list.
    m_deleteFolder = pSelected != nullptr ? pSelected->m_folder : std::u16string();
    CMenuNotices::Get().Show(kDeletingKey, 0.0f, [this] { DeleteSelectedWorld(); }, [this] { AfterDelete(); });
}

void CMMStartGame::DeleteSelectedWorld()
{
    // The folder the player agreed to, not whatever the selection names by now; a world that cannot be deleted
    // stays in the list and nothing is reported.
    DeleteWorldFolder(m_worlds->WorldsDir(), m_deleteFolder);
    m_deleteFolder.clear();
}

void CMMStartGame::AfterDelete()
{
    m_worlds->Refresh();
    // The selection stays at its index: after row 1 of three is deleted, the world that moves up
    // to row 1 is selected, if the others keep their order.
    RebuildWorldRows();
}

void CMMStartGame::Render()
{
    m_title.Render(nullptr);
    m_list.Render();
    for (UI::CUIButton* pButton : {&m_back, &m_delete, &m_new, &m_edit, &m_play}) {
        pButton->Render();
    }
    DrawVersionText(m_versionStyle, SmallBatch());
    // The highlight is asked for only while a row is selected, so an empty list shows none.
    DrawRowFrames(m_rowFrames, m_highlight, m_selection != kNoSelection);
}

}  // namespace App
