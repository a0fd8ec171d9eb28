#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "network/block_records.h"
#include "network/packet_body_ring.h"
#include "network/packet_ring.h"
#include "network/packet_send_queue.h"
#include "network/wire_bytes.h"

using namespace Network;

TEST(PacketBodyRing, GrowsWhenABlockFitsNeitherBeforeTheEndNorBeforeTheOldestAndOwnersFollow)
{
    CPacketBodyRing ring(128);
    uint8_t* first = nullptr;
    ring.Allocate(&first, 100);
    std::memset(first, 0xAB, 100);
    EXPECT_EQ(ring.WritePosition(), 117u);
    uint8_t* second = nullptr;
    ring.Allocate(&second, 20);
    EXPECT_EQ(ring.Capacity(), 256u);
    EXPECT_EQ(first[0], 0xAB);
    EXPECT_EQ(first[99], 0xAB);
    EXPECT_EQ(second, first + 100 + CPacketBodyRing::kBlockHeaderSize);
}

TEST(PacketBodyRing, WrapsToTheStartAndPopNewestReturnsToTheWrapPoint)
{
    CPacketBodyRing ring(128);
    uint8_t* a = nullptr;
    uint8_t* b = nullptr;
    uint8_t* c = nullptr;
    ring.Allocate(&a, 40);  // 57 bytes at 0
    ring.Allocate(&b, 40);  // 57 bytes at 57, write at 114
    EXPECT_TRUE(ring.PopOldest([](std::span<uint8_t>) {}));
    ring.Allocate(&c, 20);  // 37 bytes: not before the end (151 > 128), but before the oldest at 57
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(ring.WritePosition(), 37u);
    EXPECT_EQ(ring.Capacity(), 128u);
    ring.PopNewest(20);
    EXPECT_EQ(ring.WritePosition(), 114u);
    std::vector<uint64_t> sizes;
    while (ring.PopOldest([&](std::span<uint8_t> body) { sizes.push_back(body.size()); })) {
    }
    EXPECT_EQ(sizes, std::vector<uint64_t>{40});
}

TEST(PacketSendQueue, DrainsInOrderWithEmptyMessagesAsBareHeaders)
{
    CPacketSendQueue queue;
    for (uint32_t i = 0; i < 50; ++i) {
        const uint64_t size = i % 3 == 0 ? 0 : 10 + i;
        queue.Push(100 + i, size, [i, size](uint8_t* body) { std::memset(body, static_cast<int>(i), size); },
                   static_cast<int32_t>(i % 3), static_cast<int32_t>(i));
    }
    uint32_t expected = 0;
    queue.Drain([&](int32_t mode, int32_t target, std::span<const uint8_t> header, std::span<const uint8_t> body) {
        EXPECT_EQ(header.size(), 8u);
        EXPECT_EQ(GetU32(header.data()), 100 + expected);
        EXPECT_EQ(GetU32(header.data() + 4), body.size());
        EXPECT_EQ(body.size(), expected % 3 == 0 ? 0u : 10u + expected);
        for (uint8_t byte : body) {
            EXPECT_EQ(byte, expected);
        }
        EXPECT_EQ(mode, static_cast<int32_t>(expected % 3));
        EXPECT_EQ(target, static_cast<int32_t>(expected));
        ++expected;
    });
    EXPECT_EQ(expected, 50u);
    EXPECT_TRUE(queue.WaitUntilEmpty(std::chrono::milliseconds(0)));
}

TEST(PacketRing, GrowsByFoursAndKeepsOrderWhileRecordsWrap)
{
    CPacketRing ring(4);
    std::vector<std::vector<uint8_t>> blocks;
    int popped = 0;
    for (int round = 0; round < 40; ++round) {
        blocks.emplace_back(static_cast<size_t>(8 + (round * 37) % 300), static_cast<uint8_t>(round));
        Multiverse::ChunkDataPacket record;
        record.m_blockBytes = static_cast<uint32_t>(blocks.back().size());
        record.m_blocks = blocks.back();
        ring.Push(record);
        if (round % 3 != 0) {
            ASSERT_TRUE(ring.Pop([&](std::span<const uint8_t> body) {
                Multiverse::ChunkDataPacket read;
                ASSERT_TRUE(read.Read(body));
                EXPECT_EQ(std::vector<uint8_t>(read.m_blocks.begin(), read.m_blocks.end()), blocks[popped]);
            }));
            ++popped;
        }
    }
    while (ring.Pop([&](std::span<const uint8_t> body) {
        Multiverse::ChunkDataPacket read;
        ASSERT_TRUE(read.Read(body));
        EXPECT_EQ(std::vector<uint8_t>(read.m_blocks.begin(), read.m_blocks.end()), blocks[popped]);
    })) {
        ++popped;
    }
    EXPECT_EQ(popped, 40);
    EXPECT_EQ(ring.Capacity() % 4, 0u);
}
