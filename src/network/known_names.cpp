/*
 * A list keeps the entries, least recently seen first, and two maps point into it by name and by
 * id, so no lookup has to search it. Find and Touch move an entry to the end, and Insert evicts
 * from the front. All three containers must change together.
 */
#include "network/known_names.h"

namespace Network {

bool CKnownNames::Find(const std::u16string& name, uint32_t& playerId)
{
    const auto found = m_byName.find(name);
    if (found == m_byName.end()) {
        return false;
    }
    // splice relinks the node without copying it, so the iterators in both maps stay valid.
    m_order.splice(m_order.end(), m_order, found->second);
    playerId = found->second->m_playerId;
    return true;
}

bool CKnownNames::Insert(const std::u16string& name, uint32_t playerId, const IsConnectedFn& isConnected)
{
    if (m_byName.count(name) != 0 || m_byId.count(playerId) != 0) {
        return false;
    }
    if (m_order.size() >= m_capacity) {
        // Connected players are few next to the table, so the walk past them is short.
        auto oldest = m_order.begin();
        // With an empty isConnected nobody counts as connected and the front entry goes.
        while (oldest != m_order.end() && isConnected && isConnected(oldest->m_playerId)) {
            ++oldest;
        }
        if (oldest == m_order.end()) {
            return false;
        }
        // The map keys are read from the node, so the node goes last.
        m_byName.erase(oldest->m_name);
        m_byId.erase(oldest->m_playerId);
        m_order.erase(oldest);
    }
    const auto entry = m_order.insert(m_order.end(), Known{name, playerId});
    m_byName[name] = entry;
    m_byId[playerId] = entry;
    return true;
}

void CKnownNames::Touch(uint32_t playerId)
{
    const auto found = m_byId.find(playerId);
    if (found != m_byId.end()) {
        m_order.splice(m_order.end(), m_order, found->second);
    }
}

void CKnownNames::Clear()
{
    m_byName.clear();
    m_byId.clear();
    m_order.clear();
}

}  // namespace Network
