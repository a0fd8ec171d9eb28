#pragma once
// The MD5 message digest (RFC 1321). Passwords are never stored or sent in clear: the server list, the world
// information, the join request and the user records carry digests.

#include <array>
#include <cstdint>
#include <string_view>

namespace Util {

class CMd5 {
public:
    // The start state, ready for Update and Final.
    CMd5();
    // Digest a wide text taken as UTF-8 (each 16-bit unit one code point), finalised at once.
    explicit CMd5(std::u16string_view text);

    void Update(const void* bytes, uint32_t length);
    // Pad, append the bit count and write the digest; a second call changes nothing.
    void Final();

    const std::array<uint8_t, 16>& Digest() const { return m_digest; }

private:
    void Transform(const uint8_t* block);

    bool m_finalised = false;
    uint8_t m_block[64] = {};
    uint32_t m_bitCount[2] = {0, 0};  // low word first
    uint32_t m_state[4] = {};
    std::array<uint8_t, 16> m_digest = {};
};

// How records, files and messages keep a digest: the first word is digest bytes 8-15 read big-endian, the second
// bytes 0-7 read big-endian. Stored little-endian, first word first, the 16 bytes lie in reverse digest order.
struct PasswordDigest {
    uint64_t m_first = 0;
    uint64_t m_second = 0;

    static PasswordDigest FromDigest(const std::array<uint8_t, 16>& digest);
    static PasswordDigest FromPassword(std::u16string_view password);
    void Write(uint8_t out[16]) const;
    static PasswordDigest Read(const uint8_t in[16]);
    friend constexpr bool operator==(const PasswordDigest&, const PasswordDigest&) = default;
};

}  // namespace Util
