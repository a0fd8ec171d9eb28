#pragma once
// A hash map behind a reader/writer lock: visits share the lock, changes take it alone. Callbacks run under the
// shared lock and must not change the same map.

#include <cstddef>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

template <typename K, typename V, typename Hash = std::hash<K>>
class CLockedMap {
public:
    // Insert or replace.
    void Insert(const K& key, V value)
    {
        std::scoped_lock lock(m_lock);
        m_map.insert_or_assign(key, std::move(value));
    }

    // Insert unless the key is present; false (the old value kept) when it is.
    bool InsertIfAbsent(const K& key, V value)
    {
        std::scoped_lock lock(m_lock);
        return m_map.try_emplace(key, std::move(value)).second;
    }

    // Call fn(key, copy of value) for every entry.
    template <typename Fn>
    void ForEach(Fn fn) const
    {
        std::shared_lock lock(m_lock);
        for (const auto& [key, value] : m_map) {
            V copy = value;
            fn(key, copy);
        }
    }

    // Call fn(value) on the stored value in place; false when the key is absent.
    template <typename Fn>
    bool VisitDirect(const K& key, Fn fn)
    {
        std::shared_lock lock(m_lock);
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            return false;
        }
        fn(found->second);
        return true;
    }

    // The same under the exclusive lock, for a caller that must not run beside the map's readers.
    template <typename Fn>
    bool VisitExclusive(const K& key, Fn fn)
    {
        std::scoped_lock lock(m_lock);
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            return false;
        }
        fn(found->second);
        return true;
    }

    // Move the value out and remove the entry: 1 when removed, 0 when absent.
    int Erase(const K& key, V& out)
    {
        std::scoped_lock lock(m_lock);
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            return 0;
        }
        out = std::move(found->second);
        m_map.erase(found);
        return 1;
    }

    bool Contains(const K& key) const
    {
        std::shared_lock lock(m_lock);
        return m_map.find(key) != m_map.end();
    }

    size_t Size() const
    {
        std::shared_lock lock(m_lock);
        return m_map.size();
    }

    // Move every value out, appended to out, and empty the map in one hold of the lock.
    template <typename Out>
    void TakeAll(Out& out)
    {
        std::scoped_lock lock(m_lock);
        for (auto& entry : m_map) {
            out.push_back(std::move(entry.second));
        }
        m_map.clear();
    }

    void Clear()
    {
        std::scoped_lock lock(m_lock);
        m_map.clear();
    }

private:
    mutable std::shared_mutex m_lock;
    std::unordered_map<K, V, Hash> m_map;
};
