#pragma once
// The localised choices of a toggle row: N keys and the N texts they resolve to, all owned by one object. The
// option pages use lists of 2, 3, 5, 6 and 7 choices. Main thread.

#include <array>
#include <cstdint>

#include "util/local_text.h"

class IObject;

namespace UI {

class IToggleTextData {
public:
    // Resolves every key against the localisation table as it stands now.
    virtual void RefreshTexts() = 0;
    // The text of choice i; callers pass an index below the count.
    virtual Util::CLocalText* GetText(uint64_t index) = 0;
    virtual void SetKey(uint64_t index, uint64_t key, bool resolveNow) = 0;
    virtual uint64_t Count() const = 0;

protected:
    ~IToggleTextData() = default;
};

template <size_t N>
class ToggleTextData final : public IToggleTextData {
public:
    explicit ToggleTextData(IObject* pOwner = nullptr)
    {
        m_texts.fill(Util::CLocalText(pOwner));
    }

    void RefreshTexts() override
    {
        for (size_t i = 0; i < N; ++i) {
            m_texts[i].SetKey(m_keys[i]);
        }
    }
    Util::CLocalText* GetText(uint64_t index) override { return &m_texts[index]; }
    void SetKey(uint64_t index, uint64_t key, bool resolveNow) override
    {
        m_keys[index] = key;
        if (resolveNow) {
            m_texts[index].SetKey(key);
        }
    }
    uint64_t Count() const override { return N; }

    std::array<uint64_t, N> m_keys{};
    std::array<Util::CLocalText, N> m_texts;
};

}  // namespace UI
