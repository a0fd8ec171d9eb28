// orrivane_churn: players joining a running host and leaving again, one after another (a test aid for the soak run).
//
// Usage: orrivane_churn <port> <cycles> [interval ms, default 1000] [stay ms, default 500] [names, default 0]
// Each cycle starts one interval after the last one started (or at once when the last took longer), joins under a
// name of its own ("Churn<n>") or, with names = K > 0, under one of K names in turn, stays, and leaves. A line is
// printed for every join that failed and a summary at the end; the status is 0 only when every join succeeded.

#include <charconv>
#include <cstdio>
#include <string>
#include <thread>

#include "churn/churn_player.h"

namespace {

bool ParseNumber(const char* text, uint64_t& value)
{
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() && end == view.data() + view.size();
}

std::u16string NameOf(uint64_t index)
{
    std::u16string name = u"Churn";
    for (char digit : std::to_string(index)) {
        name.push_back(static_cast<char16_t>(digit));
    }
    return name;
}

}  // namespace

int main(int argc, char** argv)
{
    uint64_t port = 0;
    uint64_t cycles = 0;
    uint64_t interval = 1000;
    uint64_t stay = 500;
    uint64_t names = 0;
    const bool parsed = argc >= 3 && argc <= 6 && ParseNumber(argv[1], port) && port > 0 && port < 65536 &&
                        ParseNumber(argv[2], cycles) && (argc < 4 || ParseNumber(argv[3], interval)) &&
                        (argc < 5 || ParseNumber(argv[4], stay)) && (argc < 6 || ParseNumber(argv[5], names));
    if (!parsed) {
        std::fprintf(stderr, "usage: orrivane_churn <port> <cycles> [interval ms] [stay ms] [names]\n");
        return 2;
    }
    uint64_t failed = 0;
    auto next = std::chrono::steady_clock::now();
    for (uint64_t cycle = 0; cycle < cycles; ++cycle) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(interval);
        const std::u16string name = NameOf(names > 0 ? cycle % names : cycle);
        const Churn::JoinOutcome outcome =
            Churn::JoinAndLeave(static_cast<uint16_t>(port), name, std::chrono::milliseconds(stay));
        if (outcome.m_result != Churn::JoinResult::kJoined) {
            ++failed;
            std::printf("churn: join %llu failed: %s (notice 0x%016llx)\n", static_cast<unsigned long long>(cycle),
                        Churn::JoinResultName(outcome.m_result), static_cast<unsigned long long>(outcome.m_noticeKey));
            std::fflush(stdout);
        }
        next = std::max(next, std::chrono::steady_clock::now());
    }
    std::printf("churn: %llu joins, %llu failed\n", static_cast<unsigned long long>(cycles),
                static_cast<unsigned long long>(failed));
    return failed == 0 ? 0 : 1;
}
