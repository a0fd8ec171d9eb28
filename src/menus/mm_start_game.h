#pragma once
// The start-game page: the player's local worlds, one selectable row each, with Play (host the selected world),
// Edit, New and Delete (after a question; the folder goes while a notice covers the screen). The selection survives
// trips to the edit page and to the Confirm and Notice pages and starts on the first row on every other entry.
// Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "menus/main_menu_layer.h"
#include "menus/menu.h"
#include "ui/button.h"
#include "ui/container.h"
#include "ui/data_box.h"
#include "ui/label.h"
#include "ui/sprite_frame.h"
#include "ui/text_style.h"

namespace App {

struct WorldEntry;
class CGameWorldList;

class CMMStartGame final : public CMenuLayer<MainMenuLayer> {
public:
    static constexpr uint64_t kTitleKey = 0x32dfbf1b257cdd40ull;
    static constexpr uint64_t kBackKey = 0x4e71c3e6fa3040f6ull;
    static constexpr uint64_t kDeleteKey = 0xc23f763684128611ull;
    static constexpr uint64_t kNewKey = 0x55551123a48c3260ull;
    static constexpr uint64_t kEditKey = 0x63957066e69b3faaull;
    static constexpr uint64_t kPlayKey = 0x31dce1aba9b60276ull;
    static constexpr uint64_t kDeleteQuestionKey = 0xa4ec22fde5c785c3ull;
    static constexpr uint64_t kDeletingKey = 0x289ad2d3e6024637ull;
    static constexpr uint32_t kNoSelection = 0xFFFFFFFFu;

    // One world of the list: its entry in the world list and its two-line row.
    struct WorldRow {
        WorldEntry* m_entry = nullptr;
        UI::CUIDataBox<2> m_box;
    };

    CMMStartGame(IObject* pMenu, CMenuLayer* pParent);
    ~CMMStartGame() override = default;

    void Init() override;
    void Load() override;
    void Release() override;
    void OnResize(CPanel* pPanel) override;
    void OnEnter(int32_t previous) override;
    bool Update(int32_t* pNext, ConfirmInfo* pRequest) override;
    void Render() override;

    // One row per world of the list, the selection kept in range and shown, the three row buttons enabled with rows.
    void RebuildWorldRows();
    void SelectRow(int32_t index);
    void ActivateRow(int32_t index);
    // Yes on the delete question: the folder of the selected world is taken now, and deleted once the notice that
    // says so has been presented.
    void ConfirmDelete();
    void DeleteSelectedWorld();
    void AfterDelete();

    uint8_t m_activate = 0;
    uint32_t m_selection = kNoSelection;
    UI::CUILabel m_title;
    std::vector<std::unique_ptr<WorldRow>> m_rows;
    UI::CUISpriteFrame m_rowFrames;
    UI::CUISpriteFrame m_highlight;
    UI::CUIButton m_back;
    UI::CUIButton m_delete;
    UI::CUIButton m_new;
    UI::CUIButton m_edit;
    UI::CUIButton m_play;
    UI::CUIContainer m_list;
    UI::TextStyle m_versionStyle;
    // The folder the player agreed to delete.
    std::u16string m_deleteFolder;
    CGameWorldList* m_worlds = nullptr;

private:
    WorldEntry* SelectedEntry() const;
    void PlaceButtons();
};

}  // namespace App
