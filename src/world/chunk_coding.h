#pragma once
// The chunk block coding: a chunk's 65,536 cells (262,144 bytes, each cell's word low byte first, in CellIndex
// order) coded losslessly by LZW into whole 32-bit codes, and decoded back. Also the chunk's file and the handlers
// that take the file's other records into the chunk. Used by one job at a time: encoding under the chunk's cell lock
// held exclusively, decoding with it held shared.

#include <cstdint>
#include <span>
#include <vector>

#include "core/math_types.h"
#include "world/block_cell.h"
#include "world/chunk_file.h"

namespace Multiverse {

// The chunk whose cells and stores the coder's record handlers write (the physics chunk, through its persistence).
class IChunkCodingOwner {
public:
    virtual ~IChunkCodingOwner() = default;
    // One decoded cell: the block change with its side effects, then the flags and data bytes.
    virtual void WriteDecodedCell(uint32_t cell, uint32_t value) = 0;
    virtual void RestoreGrowth(uint16_t cell, const BlockGrowthData& growth) = 0;
    virtual void RestoreStorage(uint16_t cell, const Actors::BlockStorageData& storage) = 0;
    virtual void RestoreItemDrop(const ItemDropRecord& record) = 0;
    virtual void RestoreLost(const LostRecord& record) = 0;
    virtual void SetDropSerial(uint16_t serial) = 0;
};

class CChunkCoding {
public:
    static constexpr uint32_t kBucketCount = 1543;
    static constexpr uint32_t kNothingRead = 255;   // m_nextCode until the first byte after a reset
    static constexpr uint32_t kAbsentCode = 0xFFFFFFFF;
    static constexpr size_t kChunkBytes = static_cast<size_t>(kChunkCells) * 4;

    CChunkCoding();
    ~CChunkCoding() = default;
    CChunkCoding(const CChunkCoding&) = delete;
    CChunkCoding& operator=(const CChunkCoding&) = delete;

    // Encoding: Reset, EncodeCell for every cell in CellIndex order, Flush. The code table lives only from Reset
    // to Flush: a host keeps a coder for every loaded chunk, and most of them code once.
    void Reset();
    void EncodeCell(const BlockCell& cell);
    void Flush();
    // The bytes the code table holds now.
    size_t TableBytes() const
    {
        return m_codeTable.capacity() * sizeof(CodeNode) +
               (m_recentChild.capacity() + m_buckets.capacity()) * sizeof(uint32_t);
    }

    // Decodes m_words and calls onBlock(cell index, cell word) once per whole cell, at most 65,536 cells.
    template <typename Fn>
    void DecodeLZW(Fn&& onBlock) const
    {
        std::vector<uint8_t>& bytes = DecodeBuffer();
        const size_t length = DecodeBytes(m_words, bytes);
        for (size_t cell = 0; cell * 4 + 4 <= length; ++cell) {
            const uint8_t* b = &bytes[cell * 4];
            onBlock(static_cast<uint32_t>(cell), static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                                     static_cast<uint32_t>(b[2]) << 16 |
                                                     static_cast<uint32_t>(b[3]) << 24);
        }
    }

    // Decodes words into out (resized to 262,144 bytes); answers how many bytes the stream made, up to that size.
    static size_t DecodeBytes(std::span<const uint32_t> words, std::vector<uint8_t>& out);
    // True when the words are a well-formed stream of exactly one chunk: no code beyond the next one to be made,
    // and 262,144 bytes of output.
    static bool IsWholeChunk(std::span<const uint32_t> words);

    // Binds the record handlers and loads the chunk's file; on success the drop serial goes to the chunk's drops.
    bool LoadFromFile(const Math::VectorInt3& key);
    // Binds the record handlers and takes a chunk-data payload.
    bool LoadFromPacket(const ChunkPayload& payload);

    // Record handlers, handing each record to m_codingOwner.
    void OnBlock(uint32_t cell, uint32_t value);
    void OnGrowth(uint16_t cell, const BlockGrowthData& growth);
    void OnStorage(uint16_t cell, const Actors::BlockStorageData& storage);
    void OnItemDrop(const ItemDropRecord& record);
    void OnLost(const LostRecord& record);

    uint32_t m_nextCode = kNothingRead;
    uint8_t m_lastByte = 0;
    uint64_t m_stringHash = 0;  // brought up to date whenever the table is searched
    std::vector<uint32_t> m_words;
    CChunkFile m_file;
    IChunkCodingOwner* m_codingOwner = nullptr;

private:
    // One code-table entry: a string is known by the code of the string without its last byte and that byte, so two
    // strings with the same hash never share a code.
    struct CodeNode {
        uint64_t m_hash;
        uint32_t m_prefix;  // kAbsentCode for the single bytes
        uint32_t m_next;    // next node of the bucket's chain, kAbsentCode at the end
        uint8_t m_byte;
    };

    void EncodeByte(uint8_t byte);
    [[gnu::noinline]] void EncodeByteSlow(uint8_t byte);
    void AddNode(uint64_t hash, uint32_t prefix, uint8_t byte);
    void BindHandlers();
    static std::vector<uint8_t>& DecodeBuffer();

    // The table: nodes indexed by code, buckets as chains of node indices in insertion order.
    std::vector<CodeNode> m_codeTable;
    // Per code, the entry its string last grew into and the byte that made it ((child << 8) | byte; 0 for none):
    // a shortcut past the chain walk, kept small so the whole array stays in the nearest cache.
    std::vector<uint32_t> m_recentChild;
    // The first node of each bucket's chain, then the last (12 KiB, only while the table lives).
    std::vector<uint32_t> m_buckets;
    uint32_t m_pendingCode = kAbsentCode;  // the code of the pending string
};

// FNV-1a string hash of the coder: each byte sign-extended before the XOR.
constexpr uint64_t CodingHashStep(uint64_t hash, uint8_t byte)
{
    return (hash ^ static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(byte)))) * 0x100000001b3ull;
}

}  // namespace Multiverse
