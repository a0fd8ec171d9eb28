/*
 * Turns the text of a menu description into a tree of items, and the tree into menus. ParseAll
 * resets through BeginParse and feeds ParseChar, a state machine that collects a token and stores
 * it in the item at the current slot. That slot, m_slot, is the address of the link where the next
 * item belongs, so opening, closing or finishing an item moves it to another link. Build then
 * walks the tree. m_items and m_menus own the objects; the pointers between them are plain links.
 */
#include "platform/menu_bar.h"

#include "core/hash_name.h"

namespace App {

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// 8-bit text: each byte is one unit.
char16_t Unit(char c)
{
    // Going through unsigned char keeps 0xE9 as 0x00E9; where char is signed, a direct cast would
    // give 0xFFE9.
    return static_cast<char16_t>(static_cast<unsigned char>(c));
}

}  // namespace

int32_t CMenuBar::FlagCode(const std::u16string& word)
{
    struct Keyword {
        uint64_t hash;
        int32_t code;
    };
    static constexpr Keyword kKeywords[] = {
        {HashName(std::u16string_view(u"STRING")), kMenuFlagString},
        {HashName(std::u16string_view(u"CHECKED")), kMenuFlagChecked},
        {HashName(std::u16string_view(u"UNCHECKED")), kMenuFlagUnchecked},
        {HashName(std::u16string_view(u"DISABLED")), kMenuFlagDisabled},
        {HashName(std::u16string_view(u"ENABLED")), kMenuFlagEnabled},
        {HashName(std::u16string_view(u"GRAYED")), kMenuFlagGrayed},
        {HashName(std::u16string_view(u"MENUBARBREAK")), kMenuFlagMenuBarBreak},
        {HashName(std::u16string_view(u"MENUBREAK")), kMenuFlagMenuBreak},
        {HashName(std::u16string_view(u"SEPARATOR")), kMenuFlagSeparator},
    };
    // Words are compared by hash alone. An unlisted word is no error: it yields kMenuFlagNone,
    // which EntryFlag turns into 0.
    const uint64_t hash = HashName(std::u16string_view(word));
    for (const Keyword& keyword : kKeywords) {
        if (keyword.hash == hash) {
            return keyword.code;
        }
    }
    return kMenuFlagNone;
}

uint32_t CMenuBar::EntryFlag(int32_t code)
{
    switch (code) {
    case kMenuFlagChecked:
        return kMenuEntryChecked;
    case kMenuFlagDisabled:
        return kMenuEntryDisabled;
    case kMenuFlagGrayed:
        return kMenuEntryGrayed;
    case kMenuFlagMenuBarBreak:
        return kMenuEntryMenuBarBreak;
    case kMenuFlagMenuBreak:
        return kMenuEntryMenuBreak;
    case kMenuFlagSeparator:
        return kMenuEntrySeparator;
    default:
        return 0;
    }
}

void CMenuBar::Build(MenuItem* pFirst)
{
    for (MenuItem* item = pFirst; item != nullptr; item = item->m_nextSibling) {
        // The first item of a list has no previous sibling and makes the menu; later ones copy the
        // pointer along. For File { Open } Help the result is a bar with File and Help, then a
        // popup with Open.
        if (item->m_previousSibling != nullptr && item->m_previousSibling->m_menu != nullptr) {
            item->m_menu = item->m_previousSibling->m_menu;
        } else {
            m_menus.push_back(std::make_unique<Menu>());
            m_menus.back()->m_bar = item->m_parent == nullptr;
            item->m_menu = m_menus.back().get();
        }
        MenuEntry entry;
        entry.m_caption = item->m_caption;
        if (item->m_firstChild != nullptr) {
            // Nesting is bounded by the parser's depth limit, so the recursion is too.
            Build(item->m_firstChild);
            // The call above gave the first child its menu. The pointer stays good while m_menus
            // grows, since the vector moves unique_ptrs and not the menus.
            entry.m_popup = item->m_firstChild->m_menu;
        } else {
            entry.m_commandId = item->m_commandId;
            for (int32_t code : item->m_flags) {
                // CHECKED and GRAYED, for example, give 1 | 4 = 5.
                entry.m_flags |= EntryFlag(code);
            }
        }
        item->m_menu->m_entries.push_back(std::move(entry));
    }
}

void CMenuBar::DestroyItemMenu(MenuItem* pItem)
{
    // The list's other items point at the same menu, which is why FreeList reaches the first item
    // last. Items of a tree that was never built have a null menu here.
    if (pItem->m_menu != nullptr && pItem->m_previousSibling == nullptr) {
        const Menu* menu = pItem->m_menu;
        std::erase_if(m_menus, [menu](const std::unique_ptr<Menu>& owned) { return owned.get() == menu; });
    }
    pItem->m_menu = nullptr;
}

void CMenuBar::FreeList(MenuItem* pFirst)
{
    // Each item's children, then its next siblings, then the item: the children of every item of the list first,
    // then the items from the last one back. The list is walked, not recursed, since it may be thousands long.
    std::vector<MenuItem*> list;
    for (MenuItem* item = pFirst; item != nullptr; item = item->m_nextSibling) {
        list.push_back(item);
    }
    for (MenuItem* item : list) {
        if (item->m_firstChild != nullptr) {
            FreeList(item->m_firstChild);
        }
    }
    for (auto at = list.rbegin(); at != list.rend(); ++at) {
        DestroyItemMenu(*at);
    }
}

void CMenuBar::FreeItems()
{
    // The walk needs live items, so it comes before the vectors are cleared. m_slot may point into
    // a freed item and goes back to m_root; m_parent and m_previousSibling are reset in
    // BeginParse, where a new parse must start.
    FreeList(m_root);
    m_menus.clear();
    m_items.clear();
    m_root = nullptr;
    m_slot = &m_root;
}

void CMenuBar::BeginParse()
{
    FreeItems();
    m_parent = nullptr;
    m_previousSibling = nullptr;
    m_baseCommandId = 0;
    m_itemCounter = 0;
    m_previous = 0;
    m_depth = 0;
    Reset(true);
}

// Drops the current token and hands the result back, so a state can end in one return. Failure
// also leads to Idle, so IsIdleAtTop can hold after a failed parse.
bool CMenuBar::Reset(bool result)
{
    m_state = State::Idle;
    m_identifier.clear();
    m_text.clear();
    m_word.clear();
    return result;
}

MenuItem* CMenuBar::SlotItem(bool create)
{
    if (*m_slot == nullptr && create) {
        if (m_items.size() >= kMaxItems) {
            return nullptr;
        }
        // Each item is its own allocation, so m_slot and the links stay valid when m_items grows.
        m_items.push_back(std::make_unique<MenuItem>());
        MenuItem* item = m_items.back().get();
        item->m_parent = m_parent;
        item->m_previousSibling = m_previousSibling;
        *m_slot = item;
    }
    return *m_slot;
}

bool CMenuBar::AdvanceSlot()
{
    if (*m_slot == nullptr) {
        return true;
    }
    m_previousSibling = *m_slot;
    m_slot = &(*m_slot)->m_nextSibling;
    return true;
}

bool CMenuBar::CompleteIdentifier()
{
    // An item that already carries an identifier is complete once the next identifier starts.
    if (*m_slot != nullptr && !(*m_slot)->m_identifier.empty()) {
        AdvanceSlot();
    }
    MenuItem* item = SlotItem(true);
    if (item == nullptr) {
        return false;
    }
    // The counter runs on through the whole description, and a new base does not restart it: after
    // "#100" two items get 100 and 101, and a following "#200" gives the next one 202.
    item->m_commandId = static_cast<uint16_t>(m_baseCommandId + m_itemCounter);
    ++m_itemCounter;
    item->m_identifier = m_identifier;
    item->m_identifierHash = HashName(std::u16string_view(m_identifier));
    return true;
}

bool CMenuBar::ParseChar(char c)
{
    // The cast stops bytes from 0x80 up from turning negative and passing as whitespace. Newlines
    // go on to the states because they end numbers and line comments.
    const bool whitespace = static_cast<unsigned char>(c) <= ' ';
    if (whitespace && !(c == ' ' && m_state == State::Caption) && c != '\n') {
        return true;
    }
    const char previous = m_previous;
    m_previous = c;

    switch (m_state) {
    case State::LineComment:
        return c == '\n' ? Reset(true) : true;
    case State::BlockComment:
        return (c == '/' && previous == '*') ? Reset(true) : true;
    case State::Slash:
        if (c == '/') {
            m_state = State::LineComment;
            return true;
        }
        if (c == '*') {
            m_state = State::BlockComment;
            m_previous = 0;  // "/*/" does not close the comment it opens
            return true;
        }
        return Reset(false);
    case State::Number:
        if (c == '\n') {
            uint32_t value = 0;
            for (char16_t digit : m_text) {
                value = value * 10 + (digit - u'0');
            }
            m_baseCommandId = static_cast<uint16_t>(value);
            return Reset(true);
        }
        // Nothing but digits may stand before the newline; even a comment on the same line fails
        // the parse.
        if (!IsDigit(c) || m_text.size() >= kMaxTokenLength) {
            return Reset(false);
        }
        m_text.push_back(Unit(c));
        {
            // A base beyond the 16-bit command ids is refused rather than wrapped.
            uint32_t value = 0;
            // The number is recomputed with each digit: 65535 passes, 65536 fails at its last
            // digit. No step exceeds 65535 * 10 + 9, so uint32_t cannot overflow here or in the
            // loop run at the newline.
            for (char16_t digit : m_text) {
                value = value * 10 + (digit - u'0');
                if (value > 0xFFFF) {
                    return Reset(false);
                }
            }
        }
        return true;
    case State::Identifier:
        if (c == ',') {
            return Reset(CompleteIdentifier());
        }
        if ((!IsLetter(c) && !IsDigit(c)) || m_identifier.size() >= kMaxTokenLength) {
            return Reset(false);
        }
        m_identifier.push_back(Unit(c));
        return true;
    case State::Caption:
        if (c == '"') {
            // A caption may come before the identifier: the item made here has none yet, so
            // CompleteIdentifier fills the same one.
            MenuItem* item = SlotItem(true);
            if (item == nullptr) {
                return Reset(false);
            }
            item->m_caption = m_text;
            return Reset(true);
        }
        if (c == '\n') {
            return true;
        }
        if (m_text.size() >= kMaxTokenLength) {
            return Reset(false);
        }
        m_text.push_back(Unit(c));
        return true;
    case State::FlagList:
        if (c == '\n') {
            return true;
        }
        if (c == ',' || c == ']') {
            MenuItem* item = SlotItem(true);
            if (item == nullptr || item->m_flags.size() >= kMaxTokenLength) {
                return Reset(false);
            }
            item->m_flags.push_back(FlagCode(m_word));
            m_word.clear();
            if (c == ']') {
                // This ends the item, so a "{" after "]" opens the children of a new item, not of
                // this one.
                AdvanceSlot();
                return Reset(true);
            }
            return true;
        }
        if (m_word.size() >= kMaxTokenLength) {
            return Reset(false);
        }
        m_word.push_back(Unit(c));
        return true;
    case State::Idle:
        break;
    }

    if (c == '\n') {
        return true;
    }
    if (c == '{') {
        // An empty slot gets an unnamed item so that the children have a parent. Sixteen levels
        // may be open; a seventeenth "{" fails.
        MenuItem* item = SlotItem(true);
        if (item == nullptr || m_depth >= kMaxDepth) {
            return false;
        }
        m_parent = item;
        m_slot = &item->m_firstChild;
        m_previousSibling = nullptr;
        ++m_depth;
        return true;
    }
    if (c == '}') {
        if (m_depth == 0) {
            return false;
        }
        // A depth above 0 guarantees a parent. Its m_nextSibling becomes the slot, one level up.
        MenuItem* closed = m_parent;
        m_previousSibling = closed;
        m_slot = &closed->m_nextSibling;
        m_parent = closed->m_parent;
        --m_depth;
        return true;
    }
    if (c == '/') {
        m_state = State::Slash;
        return true;
    }
    if (c == '#') {
        m_state = State::Number;
        return true;
    }
    if (c == '[') {
        m_state = State::FlagList;
        return true;
    }
    if (c == '"') {
        m_state = State::Caption;
        return true;
    }
    if (IsLetter(c)) {
        m_state = State::Identifier;
        m_identifier.push_back(Unit(c));
        return true;
    }
    return false;
}

bool CMenuBar::ParseAll(const std::string& text)
{
    BeginParse();
    for (char c : text) {
        if (!ParseChar(c)) {
            return false;
        }
    }
    // Text that ends inside a token or an open "{" fails too, as does "#5" without its newline.
    return IsIdleAtTop();
}

}  // namespace App
