/*
 * Turns a chunk's cells into a list of 32-bit codes and back, and passes the other records of a
 * loaded chunk to its owner. The encoder walks a table of known strings: each byte either extends
 * the pending string to a longer known one, or emits the pending code, adds the longer string and
 * starts again from that byte. The decoder rebuilds the numbering from the codes alone, so both
 * sides must hand out codes from 256 in the same order.
 */
#include "world/chunk_coding.h"

#include <cstring>


namespace Multiverse {

namespace {

constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ull;

constexpr uint64_t SingleByteHash(uint8_t byte)
{
    return CodingHashStep(kOffsetBasis, byte);
}

}  // namespace

CChunkCoding::CChunkCoding() { m_file.m_codingWords = &m_words; }

// A node's code is its index in the table, so nodes are only appended and m_recentChild must grow
// in the same step.
void CChunkCoding::AddNode(uint64_t hash, uint32_t prefix, uint8_t byte)
{
    const auto code = static_cast<uint32_t>(m_codeTable.size());
    const uint32_t bucket = static_cast<uint32_t>(hash % kBucketCount);
    m_codeTable.push_back(CodeNode{hash, prefix, kAbsentCode, byte});
    m_recentChild.push_back(0);
    if (prefix != kAbsentCode) {
        // The shift leaves 24 bits for the code, which is enough: 262,144 bytes make fewer new
        // codes than that. Child 256 made by byte 65 is stored as 65,601.
        m_recentChild[prefix] = code << 8 | byte;
    }
    // The second half of m_buckets holds each chain's last node, so appending needs no walk.
    uint32_t& tail = m_buckets[kBucketCount + bucket];
    if (tail == kAbsentCode) {
        m_buckets[bucket] = code;
    } else {
        m_codeTable[tail].m_next = code;
    }
    tail = code;
}

void CChunkCoding::Reset()
{
    m_codeTable.clear();
    m_recentChild.clear();
    m_buckets.assign(2 * kBucketCount, kAbsentCode);
    // Added in byte order so that a single byte's code equals its value, as EncodeByte and
    // DecodeBytes expect.
    for (uint32_t byte = 0; byte < 256; ++byte) {
        AddNode(SingleByteHash(static_cast<uint8_t>(byte)), kAbsentCode, static_cast<uint8_t>(byte));
    }
    m_nextCode = kNothingRead;
    m_pendingCode = kAbsentCode;
    m_words.clear();
    // A terrain chunk codes to a few thousand words; one allocation covers it.
    m_words.reserve(4096);
}

// The pending string's hash is its node's, so a string that continues through its most recent extension needs
// neither the hash nor the chain; both are taken only when that shortcut does not hold.
inline void CChunkCoding::EncodeByte(uint8_t byte)
{
    if (m_nextCode == kNothingRead) {
        m_nextCode = 256;
        m_stringHash = SingleByteHash(byte);
        m_pendingCode = byte;
        return;
    }
    m_lastByte = byte;
    const uint32_t recent = m_recentChild[m_pendingCode];
    // An empty entry is 0 and would otherwise match a zero byte; a real one is never 0 because
    // children start at code 256.
    if ((recent & 0xFF) == byte && recent != 0) {
        m_pendingCode = recent >> 8;
        return;
    }
    EncodeByteSlow(byte);
}

void CChunkCoding::EncodeByteSlow(uint8_t byte)
{
    // The shortcut in EncodeByte moves m_pendingCode without touching the hash, so it is read back
    // from the node first.
    m_stringHash = m_codeTable[m_pendingCode].m_hash;
    const uint64_t hash = CodingHashStep(m_stringHash, byte);
    for (uint32_t node = m_buckets[hash % kBucketCount]; node != kAbsentCode; node = m_codeTable[node].m_next) {
        const CodeNode& entry = m_codeTable[node];
        // Prefix and byte decide the match, so a hash collision costs time but never changes the
        // emitted codes.
        if (entry.m_hash == hash && entry.m_prefix == m_pendingCode && entry.m_byte == byte) {
            m_recentChild[m_pendingCode] = node << 8 | byte;
            m_stringHash = hash;
            m_pendingCode = node;
            return;
        }
    }
    // The longest known string ends here. Its code goes out and becomes the new entry's prefix
    // before byte replaces it as pending. Bytes 65, 65, 65 and then Flush give the words 65, 256.
    m_words.push_back(m_pendingCode);
    AddNode(hash, m_pendingCode, byte);
    ++m_nextCode;
    m_stringHash = SingleByteHash(byte);
    m_pendingCode = byte;
}

// Block id 0x0102 with data 3 and flags 4 goes in as bytes 2, 1, 3, 4, which DecodeLZW joins into
// 0x04030102.
void CChunkCoding::EncodeCell(const BlockCell& cell)
{
    EncodeByte(static_cast<uint8_t>(cell.m_blockId));
    EncodeByte(static_cast<uint8_t>(cell.m_blockId >> 8));
    EncodeByte(cell.m_data);
    EncodeByte(cell.m_flags);
}

void CChunkCoding::Flush()
{
    if (m_pendingCode != kAbsentCode) {
        m_stringHash = m_codeTable[m_pendingCode].m_hash;
    }
    // With no byte read, the only word is kAbsentCode, which DecodeBytes and IsWholeChunk both
    // turn down as a first word.
    m_words.push_back(m_nextCode == kNothingRead ? kAbsentCode : m_pendingCode);
    // Swapping gives the memory back, which clear would keep. Encoding again needs a Reset first.
    std::vector<CodeNode>().swap(m_codeTable);
    std::vector<uint32_t>().swap(m_recentChild);
    std::vector<uint32_t>().swap(m_buckets);
}

std::vector<uint8_t>& CChunkCoding::DecodeBuffer()
{
    thread_local std::vector<uint8_t> buffer;
    return buffer;
}

// Every code's string lies whole in the output already: a new code is the previous output followed by the first
// byte of the next, and those bytes sit side by side. So a code is kept as (offset, length) of that output and
// decoding is copying. Output past one chunk is not produced.
size_t CChunkCoding::DecodeBytes(std::span<const uint32_t> words, std::vector<uint8_t>& out)
{
    // A reused buffer keeps its old bytes, so only those below the returned count belong to this
    // stream.
    out.resize(kChunkBytes);
    if (words.empty()) {
        return 0;
    }
    thread_local std::vector<uint32_t> offsets;
    thread_local std::vector<uint32_t> lengths;
    offsets.assign(256 + words.size(), 0);
    lengths.assign(256 + words.size(), 0);
    uint8_t* output = out.data();
    size_t position = 0;
    size_t nextCode = 256;

    const auto emit = [&](uint32_t code, size_t& start, size_t& length) {
        start = position;
        if (code < 256) {
            length = 1;
            output[position++] = static_cast<uint8_t>(code);
            return;
        }
        length = lengths[code];
        const size_t take = std::min(length, kChunkBytes - position);
        // Source and target never overlap, because a finished code's string ends at or before
        // position. The cut keeps an overlong last string inside the chunk.
        std::memcpy(output + position, output + offsets[code], take);
        position += take;
    };

    size_t previousStart = 0;
    size_t previousLength = 0;
    uint32_t previous = words[0];
    if (previous >= 256) {
        return 0;  // the first phrase is always a single byte; anything else names nothing
    }
    emit(previous, previousStart, previousLength);
    for (size_t i = 1; i < words.size() && position < kChunkBytes; ++i) {
        const uint32_t word = words[i];
        size_t start = position;
        size_t length = 0;
        // With words 65, 256 the code 256 is not yet made when it is read, so the else branch
        // repeats the 65 and adds its first byte, giving three 65s in all.
        if (word < nextCode) {
            emit(word, start, length);
        } else {
            // The code being made right now (or one that does not exist): the previous string and its first byte.
            length = previousLength + 1;
            const size_t take = std::min(previousLength, kChunkBytes - position);
            std::memcpy(output + position, output + previousStart, take);
            position += take;
            if (position < kChunkBytes) {
                output[position++] = output[previousStart];
            }
        }
        if (previousStart + previousLength < kChunkBytes) {
            offsets[nextCode] = static_cast<uint32_t>(previousStart);
            lengths[nextCode] = static_cast<uint32_t>(previousLength + 1);
        }
        ++nextCode;
        previous = word;
        previousStart = start;
        previousLength = length;
    }
    return position;
}

// Adds up string lengths without producing bytes. It is stricter than DecodeBytes, which stops at
// a full chunk and treats a code beyond the next one as the next one.
bool CChunkCoding::IsWholeChunk(std::span<const uint32_t> words)
{
    if (words.empty() || words[0] >= 256) {
        return false;
    }
    thread_local std::vector<uint32_t> lengths;
    lengths.assign(256 + words.size(), 0);
    uint64_t total = 1;
    uint64_t previousLength = 1;
    size_t nextCode = 256;
    for (size_t i = 1; i < words.size(); ++i) {
        const uint32_t word = words[i];
        uint64_t length = 0;
        if (word < 256) {
            length = 1;
        } else if (word < nextCode) {
            length = lengths[word];
        } else if (word == nextCode) {
            length = previousLength + 1;
        } else {
            return false;
        }
        total += length;
        if (total > kChunkBytes) {
            return false;
        }
        lengths[nextCode++] = static_cast<uint32_t>(previousLength + 1);
        previousLength = length;
    }
    return total == kChunkBytes;
}

// The handlers capture this, so the coder must stay in place while m_file can call them.
void CChunkCoding::BindHandlers()
{
    m_file.m_codingWords = &m_words;
    m_file.m_onGrowth = [this](uint16_t cell, const BlockGrowthData& growth) { OnGrowth(cell, growth); };
    m_file.m_onStorage = [this](uint16_t cell, const Actors::BlockStorageData& storage) { OnStorage(cell, storage); };
    m_file.m_onItemDrop = [this](const ItemDropRecord& record) { OnItemDrop(record); };
    m_file.m_onLost = [this](const LostRecord& record) { OnLost(record); };
}

bool CChunkCoding::LoadFromFile(const Math::VectorInt3& key)
{
    BindHandlers();
    if (!m_file.Load(CChunkFile::MakePath(key))) {
        return false;
    }
    if (m_codingOwner != nullptr) {
        m_codingOwner->SetDropSerial(m_file.m_dropSerial);
    }
    return true;
}

bool CChunkCoding::LoadFromPacket(const ChunkPayload& payload)
{
    BindHandlers();
    return m_file.LoadFromPacket(payload);
}

// Without an owner the cell is dropped, and the record handlers below do the same.
void CChunkCoding::OnBlock(uint32_t cell, uint32_t value)
{
    if (m_codingOwner != nullptr) {
        m_codingOwner->WriteDecodedCell(cell, value);
    }
}

void CChunkCoding::OnGrowth(uint16_t cell, const BlockGrowthData& growth)
{
    if (m_codingOwner != nullptr) {
        m_codingOwner->RestoreGrowth(cell, growth);
    }
}

void CChunkCoding::OnStorage(uint16_t cell, const Actors::BlockStorageData& storage)
{
    if (m_codingOwner != nullptr) {
        m_codingOwner->RestoreStorage(cell, storage);
    }
}

void CChunkCoding::OnItemDrop(const ItemDropRecord& record)
{
    if (m_codingOwner != nullptr) {
        m_codingOwner->RestoreItemDrop(record);
    }
}

void CChunkCoding::OnLost(const LostRecord& record)
{
    if (m_codingOwner != nullptr) {
        m_codingOwner->RestoreLost(record);
    }
}

}  // namespace Multiverse
