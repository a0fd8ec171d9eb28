/*
 * Pushes packets through the storage they wait in before sending or reading: a byte ring for
 * bodies, a send queue, a byte buffer flushed through a socket-like callback, and a ring of
 * serialised records. The tests then drain that storage and compare order, sizes and capacity,
 * because it grows under load, can move, and is given back after a burst. In the refusal test the
 * messages and refusals are flattened into one list, so their relative order is checked too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "network/block_records.h"
#include "network/packet_body_ring.h"
#include "network/packet_ring.h"
#include "network/packet_send_queue.h"
#include "network/send_buffer.h"
#include "network/wire_bytes.h"

using namespace Network;

// A block takes its body plus 17 bytes, so the first ends at 117 and the second, needing 37, would
// end at 154. That is past 128, and the oldest block sits at 0, so there is no room in front of it
// either and the ring doubles. Allocate takes the address of the owner's pointer because growing
// can move the storage; first has to be used through that updated pointer.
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
    // The newest block lies at the start after a wrap, so removing it must bring the write
    // position back to 114, the end of b, and not to 0. The argument is the body size alone,
    // without the 17 bytes added to each block.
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
    queue.Drain(
        [&](int32_t mode, int32_t target, std::span<const uint8_t> header, std::span<const uint8_t> body) {
        EXPECT_EQ(header.size(), 8u);
        // The header holds the first argument of Push in its first four bytes and the body size in
        // the next four.
        EXPECT_EQ(GetU32(header.data()), 100 + expected);
        EXPECT_EQ(GetU32(header.data() + 4), body.size());
        EXPECT_EQ(body.size(), expected % 3 == 0 ? 0u : 10u + expected);
        for (uint8_t byte : body) {
            EXPECT_EQ(byte, expected);
        }
        EXPECT_EQ(mode, static_cast<int32_t>(expected % 3));
        EXPECT_EQ(target, static_cast<int32_t>(expected));
        ++expected;
    },
        [](int32_t, int32_t) { ADD_FAILURE() << "nothing is refused"; });
    EXPECT_EQ(expected, 50u);
    EXPECT_TRUE(queue.WaitUntilEmpty(std::chrono::milliseconds(0)));
}

// Each drained message or refusal as {mode, target, body size}, a refusal with size -1.
using Drained = std::vector<std::tuple<int32_t, int32_t, int64_t>>;

Drained DrainAll(CPacketSendQueue& queue)
{
    Drained drained;
    queue.Drain([&](int32_t mode, int32_t target, std::span<const uint8_t>,
                    std::span<const uint8_t> body) { drained.emplace_back(mode, target, body.size()); },
                [&](int32_t mode, int32_t target) { drained.emplace_back(mode, target, -1); });
    return drained;
}

TEST(PacketSendQueue, AMessagePastARecipientsCapIsRefusedAndReportedInItsPlace)
{
    constexpr uint64_t kMiB = 1 << 20;
    // Headers count toward the cap as well as bodies, so the division by both gives the largest
    // number of 1 MiB messages one recipient can have queued.
    const int fitting = static_cast<int>(CPacketSendQueue::kMaxQueuedPerRecipient / (kMiB + kHeaderSize));
    CPacketSendQueue queue;
    for (int i = 0; i < fitting; ++i) {
        ASSERT_TRUE(queue.Push(30, kMiB, nullptr, kSendTarget, 2)) << i;
    }
    EXPECT_TRUE(queue.Push(30, 100, nullptr, kSendTarget, 3));   // another target has its own room
    EXPECT_FALSE(queue.Push(30, kMiB, nullptr, kSendTarget, 2));
    EXPECT_FALSE(queue.Push(31, 0, nullptr, kSendTarget, 2));    // nothing more for a target already refused
    EXPECT_TRUE(queue.Push(32, 10, nullptr, kSendAll, -1));      // what everyone receives counts for everyone
    Drained expected(fitting, {kSendTarget, 2, kMiB});
    // The two refused pushes to target 2 leave a single entry of size -1, in the place of the
    // first one, between the message to target 3 and the one to everyone.
    expected.insert(expected.end(), {{kSendTarget, 3, 100}, {kSendTarget, 2, -1}, {kSendAll, -1, 10}});
    EXPECT_EQ(DrainAll(queue), expected);

    // Drained, the target has its room again; messages for everyone past the cap are refused once.
    EXPECT_TRUE(queue.Push(30, kMiB, nullptr, kSendTarget, 2));
    // Target 2 already has 1 MiB queued, yet all of these are accepted: messages for everyone are
    // held against their own total, not against the fullest single target.
    for (int i = 0; i < fitting; ++i) {
        ASSERT_TRUE(queue.Push(33, kMiB, nullptr, kSendAllButTarget, 4)) << i;
    }
    EXPECT_FALSE(queue.Push(33, kMiB, nullptr, kSendAllButTarget, 4));
    EXPECT_FALSE(queue.Push(33, kMiB, nullptr, kSendAllButTarget, 4));
    EXPECT_FALSE(queue.Push(30, 1, nullptr, kSendTarget, 2));  // the target's messages count with everyone's
    const auto drained = DrainAll(queue);
    // The count is one message to target 2, the fitting ones for everyone, one refusal shared by
    // the two refused pushes to everyone, and one refusal for target 2.
    ASSERT_EQ(drained.size(), static_cast<size_t>(fitting) + 3);
    EXPECT_EQ(drained[fitting + 1], std::make_tuple(kSendAllButTarget, 4, int64_t{-1}));
    EXPECT_EQ(drained[fitting + 2], std::make_tuple(kSendTarget, 2, int64_t{-1}));
}

TEST(PacketSendQueue, StorageABurstGrewIsGivenBackOnceTheBurstHasDrained)
{
    CPacketSendQueue queue;
    // A steady flow keeps its storage from drain to drain, even past the retained size.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20; ++i) {
            queue.Push(30, 64 * 1024, nullptr, kSendTarget, 1);  // 1.3 MiB
        }
        DrainAll(queue);
        EXPECT_EQ(queue.BodyCapacity(), 2u << 20);
    }
    // The first drain that moves little gives it back; storage below the retained size is kept.
    queue.Push(30, 100, nullptr, kSendAll, -1);
    DrainAll(queue);
    EXPECT_EQ(queue.BodyCapacity(), CPacketSendQueue::kInitialBodyCapacity);
    for (int i = 0; i < 4; ++i) {
        queue.Push(30, 64 * 1024, nullptr, kSendAll, -1);
    }
    DrainAll(queue);
    // The second drain moves nothing, which is the kind that shrank the larger storage above. Four
    // bodies are exactly 256 KiB, so their added bytes push the ring to 512 KiB, and that is small
    // enough to stay.
    DrainAll(queue);
    EXPECT_EQ(queue.BodyCapacity(), 512u << 10);

    // Clearing gives back at once.
    for (int i = 0; i < 20; ++i) {
        queue.Push(30, 64 * 1024, nullptr, kSendTarget, 1);
    }
    queue.Clear();
    EXPECT_EQ(queue.BodyCapacity(), CPacketSendQueue::kInitialBodyCapacity);
}

TEST(SendBuffer, StorageABurstGrewIsGivenBackOnceItHasAllGoneOut)
{
    CSendBuffer buffer;
    const std::vector<uint8_t> bytes(3 * CSendBuffer::kRetainedCapacity, 0x5A);
    size_t sent = 0;
    const auto takeAll = [&sent](const uint8_t*, size_t count, size_t& done) {
        done = count;
        sent += count;
        return kSocketDone;
    };
    const auto takeHalf = [&sent](const uint8_t*, size_t count, size_t& done) {
        // Rounding up lets the loop below end: with one byte left, plain halving would take 0 and
        // Pending would never reach zero.
        done = (count + 1) / 2;
        sent += done;
        return kSocketNothingYet;
    };
    // A flow that keeps coming keeps its storage.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(buffer.Append(bytes));
        EXPECT_EQ(buffer.Flush(takeAll), kSocketDone);
        EXPECT_GE(buffer.Capacity(), bytes.size());
    }
    // A burst that takes a few flushes to go out is given back after the last of it.
    ASSERT_TRUE(buffer.Append(bytes));
    EXPECT_EQ(buffer.Flush(takeHalf), kSocketNothingYet);
    EXPECT_GE(buffer.Capacity(), bytes.size());
    while (buffer.Pending() != 0) {
        buffer.Flush(takeHalf);
    }
    // Nothing is pending here, so no bytes go out; this is the quiet flush after which the storage
    // must be gone. The total below, three steady rounds and one burst, shows that no byte was
    // lost or sent twice.
    buffer.Flush(takeAll);
    EXPECT_EQ(buffer.Capacity(), 0u);
    EXPECT_EQ(sent, 4 * bytes.size());
}

// Rounds divisible by three push without popping, 14 of the 40, so the backlog outgrows the
// initial 4 records and the ring has to grow while in use. Body sizes differ from round to round,
// such as 8, 45 and 82 for the first three, so a mixed-up record shows.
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
                // A failed ASSERT leaves only the lambda, not the test. popped is raised after the
                // callback, so inside it still names the oldest unread block.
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
