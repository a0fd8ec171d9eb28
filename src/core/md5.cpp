/*
 * Computes MD5 digests and packs them into two 64-bit words. Update gathers bytes into 64-byte
 * blocks and hands each full one to Transform, which folds it into the four-word state; Final pads
 * the last block and writes out the digest. An object serves one message: Update calls in message
 * order, then Final, and only then does Digest hold the result. PasswordDigest takes such a digest
 * and moves it to and from 16 stored bytes.
 */
#include "core/md5.h"

#include <cstring>
#include <string>

#include "core/utf.h"

namespace Util {

namespace {

constexpr uint32_t kShifts[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

// floor(abs(sin(i + 1)) * 2^32)
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// count must be 1 to 31, since a count of 0 would shift right by the full 32 bits, which is
// undefined. The table's shifts run from 4 to 23.
constexpr uint32_t RotateLeft(uint32_t value, uint32_t count)
{
    return (value << count) | (value >> (32 - count));
}

}  // namespace

CMd5::CMd5() : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

CMd5::CMd5(std::u16string_view text) : CMd5()
{
    const std::string bytes = WideToUtf8(text);
    Update(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Final();
}

void CMd5::Transform(const uint8_t* block)
{
    uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        // Words are assembled low byte first by shifts, so the result does not depend on the
        // machine's byte order: 80 00 00 00 becomes 0x00000080.
        words[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
                   static_cast<uint32_t>(block[i * 4 + 2]) << 16 | static_cast<uint32_t>(block[i * 4 + 3]) << 24;
    }
    uint32_t a = m_state[0];
    uint32_t b = m_state[1];
    uint32_t c = m_state[2];
    uint32_t d = m_state[3];
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t f = 0;
        uint32_t g = 0;
        if (i < 16) {
            f = (b & c) | (~b & d);
            // Each round of 16 steps reads every word once, in its own order: 0, 1, 2 here, then
            // 1, 6, 11, then 5, 8, 11, then 0, 7, 14.
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t rotated = b + RotateLeft(a + f + kSines[i] + words[g], kShifts[i]);
        a = d;
        d = c;
        c = b;
        b = rotated;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void CMd5::Update(const void* bytes, uint32_t length)
{
    const auto* input = static_cast<const uint8_t*>(bytes);
    // The bit count also gives the fill level of m_block: whole bytes so far, modulo 64.
    uint32_t index = (m_bitCount[0] >> 3) & 0x3F;
    const uint32_t addedBits = length << 3;
    m_bitCount[0] += addedBits;
    // A sum smaller than what was added means the low word wrapped, so carry one. The three bits
    // lost by length << 3 are added to the high word as length >> 29.
    if (m_bitCount[0] < addedBits) {
        ++m_bitCount[1];
    }
    m_bitCount[1] += length >> 29;

    uint32_t used = 0;
    const uint32_t room = 64 - index;
    // With 60 bytes held and 10 arriving, room is 4: those complete the block, and the other 6
    // start the next one. A full block is never left waiting.
    if (length >= room) {
        std::memcpy(&m_block[index], input, room);
        Transform(m_block);
        for (used = room; used + 63 < length; used += 64) {
            Transform(&input[used]);
        }
        index = 0;
    }
    if (length > used) {
        std::memcpy(&m_block[index], &input[used], length - used);
    }
}

void CMd5::Final()
{
    if (m_finalised) {
        return;
    }
    // Save the message's length now, because the padding goes through Update and would be counted
    // too.
    uint8_t count[8];
    for (int i = 0; i < 8; ++i) {
        count[i] = static_cast<uint8_t>(m_bitCount[i / 4] >> ((i % 4) * 8));
    }
    const uint32_t index = (m_bitCount[0] >> 3) & 0x3F;
    // Pad to 56 bytes modulo 64, leaving 8 for the length. At least the 0x80 byte must fit, so
    // index 55 takes 1 byte but index 56 takes 64, spilling into another block.
    const uint32_t padding = index < 56 ? 56 - index : 120 - index;
    uint8_t pad[64] = {0x80};
    Update(pad, padding);
    Update(count, 8);
    for (int i = 0; i < 16; ++i) {
        m_digest[i] = static_cast<uint8_t>(m_state[i / 4] >> ((i % 4) * 8));
    }
    std::memset(m_block, 0, sizeof(m_block));
    m_bitCount[0] = m_bitCount[1] = 0;
    m_finalised = true;
}

PasswordDigest PasswordDigest::FromDigest(const std::array<uint8_t, 16>& digest)
{
    PasswordDigest result;
    for (int i = 0; i < 8; ++i) {
        // Digest bytes 00 to 0f give m_first = 0x08090a0b0c0d0e0f and m_second =
        // 0x0001020304050607; Write then stores them as 0f down to 00.
        result.m_first = result.m_first << 8 | digest[8 + i];
        result.m_second = result.m_second << 8 | digest[i];
    }
    return result;
}

PasswordDigest PasswordDigest::FromPassword(std::u16string_view password)
{
    return FromDigest(CMd5(password).Digest());
}

void PasswordDigest::Write(uint8_t out[16]) const
{
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<uint8_t>(m_first >> (i * 8));
        out[8 + i] = static_cast<uint8_t>(m_second >> (i * 8));
    }
}

PasswordDigest PasswordDigest::Read(const uint8_t in[16])
{
    PasswordDigest result;
    // Going from the highest byte down leaves in[0] and in[8] lowest, so Read exactly undoes
    // Write.
    for (int i = 7; i >= 0; --i) {
        result.m_first = result.m_first << 8 | in[i];
        result.m_second = result.m_second << 8 | in[8 + i];
    }
    return result;
}

}  // namespace Util
