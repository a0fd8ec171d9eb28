#pragma once
// The host's table of player names and the ids they keep while the host runs. It is bounded: a new name that
// finds the table full takes the place of the name seen least recently whose player is not connected, so joins
// under ever new names neither grow the table without end nor lock new players out. A forgotten name that comes
// back is given a new id. Used by the host's network thread alone (under the host's state lock).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace Network {

class CKnownNames {
public:
    using IsConnectedFn = std::function<bool(uint32_t playerId)>;

    explicit CKnownNames(size_t capacity) : m_capacity(capacity) {}

    // The name's id, and the name counts as seen now; false for a name the table does not hold.
    bool Find(const std::u16string& name, uint32_t& playerId);
    // Enter a name the table does not hold with its id, forgetting first, when the table is full, the least
    // recently seen name whose player is not connected. False (nothing entered) when every name belongs to a
    // connected player, or when the name or the id is held already.
    bool Insert(const std::u16string& name, uint32_t playerId, const IsConnectedFn& isConnected);
    // The player with this id counts as seen now (a player who leaves is seen last as it leaves).
    void Touch(uint32_t playerId);
    void Clear();
    size_t Size() const { return m_order.size(); }

private:
    struct Known {
        std::u16string m_name;
        uint32_t m_playerId = 0;
    };
    using Order = std::list<Known>;  // least recently seen first

    size_t m_capacity;
    Order m_order;
    std::unordered_map<std::u16string, Order::iterator> m_byName;
    std::unordered_map<uint32_t, Order::iterator> m_byId;
};

}  // namespace Network
