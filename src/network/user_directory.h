#pragma once
// What join handling needs of the world's user records: find or create the record of a player name and check the
// credential the player presents, changing it when the player asks to. The world's user registry implements it.

#include <array>
#include <cstdint>
#include <string_view>

namespace Network {

class IUserDirectory {
public:
    enum Result : int {
        kAccepted = 0,
        kRefused = 1,       // the credential does not match the stored record
        kFileError = 2,     // the record cannot be read or written
        kLookupFailed = 3,  // no record could be found or made for the name
    };

    virtual ~IUserDirectory() = default;
    // flag and credential as presented; newFlag and newCredential the values to keep from now on.
    virtual Result Authenticate(std::u16string_view name, uint8_t flag, const std::array<uint8_t, 16>& credential,
                                uint8_t newFlag, const std::array<uint8_t, 16>& newCredential) = 0;
};

}  // namespace Network
