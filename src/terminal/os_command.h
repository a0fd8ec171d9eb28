#pragma once
// The shell's commands: each runs on the argument text after its word and answers success or error. "clear" empties
// the screen; "ls" and "cd" are accepted and do nothing, since the shell has no files to show or enter.

#include <cstdint>
#include <string_view>

namespace OS {

class COSCommandList;

class COSCommand {
public:
    static constexpr int32_t kSuccess = 1;
    static constexpr int32_t kError = 3;

    explicit COSCommand(COSCommandList& list) : m_list(list) {}
    virtual ~COSCommand() = default;
    virtual int32_t Execute(std::u16string_view arguments) = 0;

protected:
    COSCommandList& m_list;
};

// Clears the input and every line; any argument is an error.
class COSCmdClear : public COSCommand {
public:
    using COSCommand::COSCommand;
    int32_t Execute(std::u16string_view arguments) override;
};

class COSCmdLS : public COSCommand {
public:
    using COSCommand::COSCommand;
    int32_t Execute(std::u16string_view arguments) override;
};

class COSCmdCD : public COSCmdLS {
public:
    using COSCmdLS::COSCmdLS;
};

}  // namespace OS
