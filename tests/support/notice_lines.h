#pragma once
// The notice lines the game writes about its files, gathered while the object lives instead of going to standard
// error.

#include <initializer_list>
#include <string>
#include <vector>

#include "util/file_notice.h"

namespace TestSupport {

class CNoticeLines {
public:
    CNoticeLines()
    {
        Util::SetFileNoticeSink([this](const std::string& line) { m_lines.push_back(line); });
    }
    ~CNoticeLines() { Util::SetFileNoticeSink({}); }
    CNoticeLines(const CNoticeLines&) = delete;
    CNoticeLines& operator=(const CNoticeLines&) = delete;

    // How many lines hold every one of the texts.
    size_t Count(std::initializer_list<std::string> texts) const
    {
        size_t count = 0;
        for (const std::string& line : m_lines) {
            bool all = true;
            for (const std::string& text : texts) {
                all = all && line.find(text) != std::string::npos;
            }
            count += all ? 1 : 0;
        }
        return count;
    }

    std::vector<std::string> m_lines;
};

}  // namespace TestSupport
