#pragma once
// The menu bar: an 8-bit menu description becomes a tree of menu items, and the tree becomes menus. SDL shows no
// native menu bar, so the menus are a model of their own (a bar, popups, their entries) that nothing draws; the game
// window itself is created without a description.
//
// Grammar, one character at a time: "#" and digits up to the line's end set the base command id; an identifier
// ending in "," starts an item (command id = base + running counter); a double-quoted caption names the item in the
// current slot; "[" flag words separated by "," "]" add flags; "{" opens the children of the item in the current
// slot and "}" closes them; "//" and "/* */" are comments. An item ends at its flag list's "]", at the "}" that
// closes its children, or when the next identifier starts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace App {

enum MenuFlag : int32_t {
    kMenuFlagNone = 0,
    kMenuFlagString = 1,
    kMenuFlagChecked = 2,
    kMenuFlagUnchecked = 3,
    kMenuFlagDisabled = 4,
    kMenuFlagEnabled = 5,
    kMenuFlagGrayed = 6,
    kMenuFlagMenuBarBreak = 7,
    kMenuFlagMenuBreak = 8,
    kMenuFlagSeparator = 9,
};

// What an entry of a built menu shows, the menu flags of its item's flag codes OR'd together.
enum MenuEntryFlag : uint32_t {
    kMenuEntryChecked = 1u << 0,
    kMenuEntryDisabled = 1u << 1,
    kMenuEntryGrayed = 1u << 2,
    kMenuEntryMenuBarBreak = 1u << 3,
    kMenuEntryMenuBreak = 1u << 4,
    kMenuEntrySeparator = 1u << 5,
};

struct Menu;

// An entry either runs a command or opens a popup menu.
struct MenuEntry {
    std::u16string m_caption;
    uint16_t m_commandId = 0;
    uint32_t m_flags = 0;
    const Menu* m_popup = nullptr;
};

struct Menu {
    bool m_bar = false;  // the top level; every other menu is a popup
    std::vector<MenuEntry> m_entries;
};

struct MenuItem {
    uint16_t m_commandId = 0;
    uint64_t m_identifierHash = 0;
    std::u16string m_identifier;
    std::u16string m_caption;
    std::vector<int32_t> m_flags;
    MenuItem* m_parent = nullptr;
    MenuItem* m_firstChild = nullptr;
    MenuItem* m_previousSibling = nullptr;
    MenuItem* m_nextSibling = nullptr;
    Menu* m_menu = nullptr;  // the menu the item's entry went into; made by the first item of its list
};

class CMenuBar {
public:
    // Outside input: bounds on what one description may hold.
    static constexpr size_t kMaxTokenLength = 256;
    static constexpr size_t kMaxItems = 4096;
    static constexpr uint32_t kMaxDepth = 16;

    CMenuBar() = default;
    CMenuBar(const CMenuBar&) = delete;
    CMenuBar& operator=(const CMenuBar&) = delete;
    virtual ~CMenuBar() = default;

    // Start a parse whose items go to a fresh tree; the old tree is freed first.
    void BeginParse();
    // False stops the parse at this character; the items parsed so far remain.
    bool ParseChar(char character);
    // Feed a whole description; true when every character was taken and the parser ended idle at depth 0, which is
    // when a menu would be built.
    bool ParseAll(const std::string& text);
    bool IsIdleAtTop() const { return m_state == State::Idle && m_depth == 0; }

    // The first item of the top level, or none.
    MenuItem* Root() const { return m_root; }
    uint16_t BaseCommandId() const { return m_baseCommandId; }

    static int32_t FlagCode(const std::u16string& word);
    // The menu flag of a flag code; none for the codes that only restate a default.
    static uint32_t EntryFlag(int32_t code);

    // Menus for the list starting at `pFirst` and everything below it: a list takes the menu of its first item, a
    // new bar at the top level and a new popup elsewhere. An item with children builds them first and then adds a
    // popup entry opening its first child's menu; any other item adds a command entry.
    virtual void Build(MenuItem* pFirst);
    // The first item of a list made its menu and destroys it; the others only forget it.
    virtual void DestroyItemMenu(MenuItem* pItem);
    // Frees the whole tree: each item's children, then its next siblings, then the item itself with its menu.
    void FreeItems();

    // The menus that exist now, in the order they were made.
    const std::vector<std::unique_ptr<Menu>>& Menus() const { return m_menus; }

private:
    enum class State { Idle, Slash, LineComment, BlockComment, Number, Identifier, Caption, FlagList };

    void FreeList(MenuItem* pFirst);
    MenuItem* SlotItem(bool create);
    bool AdvanceSlot();
    bool CompleteIdentifier();
    bool Reset(bool result);

    std::vector<std::unique_ptr<MenuItem>> m_items;
    std::vector<std::unique_ptr<Menu>> m_menus;
    MenuItem* m_root = nullptr;
    MenuItem** m_slot = &m_root;
    MenuItem* m_parent = nullptr;
    MenuItem* m_previousSibling = nullptr;
    uint16_t m_baseCommandId = 0;
    uint16_t m_itemCounter = 0;
    char m_previous = 0;
    State m_state = State::Idle;
    uint32_t m_depth = 0;
    std::u16string m_identifier;
    std::u16string m_text;
    std::u16string m_word;
};

}  // namespace App
