#pragma once
// Bodies for every message of the table: a valid one (all fields in range) and the layout facts the tests mutate.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "network/message_validation.h"
#include "network/packet.h"

namespace NetTest {

// One row of the message table as the tests see it.
struct MessageCase {
    uint32_t m_type = 0;
    Network::Direction m_direction = Network::Direction::kClientToHost;
    uint64_t m_fixedSize = 0;       // size with the counts as ValidBody sets them
    int m_countOffset = -1;         // where a count lies, or -1
    int m_countWidth = 0;           // 1, 2 or 4 bytes
    int m_floatOffset = -1;         // a float that must be finite, or -1
    int m_indexOffset = -1;         // a byte that holds a bounded index, or -1
    uint8_t m_badIndex = 0;         // an out-of-range value for it
    int m_playerIdOffset = -1;      // where a body names its sender, or -1
    uint64_t m_olderSize = 0;       // the shorter body an older peer sends, which is still read; 0 when none
    // Byte ranges [first, last) that hold counts, lengths and reserved zeros: a round trip keeps them as the valid
    // body has them and fills the rest at random.
    std::vector<std::pair<int, int>> m_structure;
};

// Every record-carrying (type, direction) of the table.
const std::vector<MessageCase>& MessageCases();
// A body the validation accepts.
std::vector<uint8_t> ValidBody(const MessageCase& row);
// A fresh record of that row's type.
std::unique_ptr<Network::IPacketObj> MakeRecord(uint32_t type, Network::Direction direction);

}  // namespace NetTest
