// Finds, once, a key path for every localised text whose path does not yet hash to its key, and writes the paths
// back into the source table. The game keeps the keys its code was written with; the localisation file needs a path
// whose FNV-1a hash over UTF-16 units is each key. Run by hand, never by the build:
//
//   orrivane_keypaths assets/Localization/texts_en.tsv
//
// A path is the row's readable prefix, a "~" and five CJK ideographs. FNV-1a is invertible step by step, and
// xor-ing a 16-bit unit only touches the low 16 bits of the state, so a meet-in-the-middle on the upper 48 bits
// finds a suffix quickly: two units forward from the prefix, two units backward from the key, and the middle unit
// is whatever makes the low 16 bits meet. The search is deterministic: the same prefix gives the same path.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/hash_name.h"
#include "core/utf.h"

namespace {

constexpr char16_t kFirstUnit = 0x4E00;   // CJK unified ideographs: readable as text, never a quote or a colon
constexpr uint32_t kUnitCount = 0x5200;   // 0x4E00 to 0x9FFF
constexpr uint32_t kForwardFirstUnits = 800;
constexpr uint32_t kTableBits = 25;
constexpr uint64_t kEmpty = ~0ull;

constexpr uint64_t Inverse(uint64_t a)
{
    uint64_t x = a;  // Newton's iteration doubles the correct low bits each step
    for (int i = 0; i < 6; ++i) {
        x *= 2 - a * x;
    }
    return x;
}
constexpr uint64_t kPrimeInverse = Inverse(kFnvPrime);
static_assert(kFnvPrime * kPrimeInverse == 1);

struct Row {
    uint64_t key = 0;
    std::string prefix;  // the path without its suffix
    std::string path;
    std::string meaning;
    std::string text;
};

std::u16string FindPath(uint64_t key, const std::u16string& prefix)
{
    const uint64_t start = HashName(std::u16string_view(prefix));
    const uint64_t slots = 1ull << kTableBits;
    std::vector<uint64_t> tableKeys(slots, kEmpty);
    std::vector<uint32_t> tableValues(slots, 0);
    for (uint32_t a = 0; a < kForwardFirstUnits; ++a) {
        const uint64_t h1 = HashStep(start, kFirstUnit + a);
        for (uint32_t b = 0; b < kUnitCount; ++b) {
            const uint64_t h2 = HashStep(h1, kFirstUnit + b);
            uint64_t slot = (h2 >> 16) * 0x9E3779B97F4A7C15ull >> (64 - kTableBits);
            while (tableKeys[slot] != kEmpty) {
                slot = (slot + 1) & (slots - 1);
            }
            tableKeys[slot] = h2;
            tableValues[slot] = a * kUnitCount + b;
        }
    }
    const uint64_t beforeLast = key * kPrimeInverse;
    for (uint32_t e = 0; e < kUnitCount; ++e) {
        const uint64_t h4 = beforeLast ^ (kFirstUnit + e);
        const uint64_t x4 = h4 * kPrimeInverse;
        for (uint32_t d = 0; d < kUnitCount; ++d) {
            const uint64_t h3 = x4 ^ (kFirstUnit + d);
            const uint64_t y = h3 * kPrimeInverse;  // = h2 ^ middle unit
            uint64_t slot = (y >> 16) * 0x9E3779B97F4A7C15ull >> (64 - kTableBits);
            for (; tableKeys[slot] != kEmpty; slot = (slot + 1) & (slots - 1)) {
                const uint64_t h2 = tableKeys[slot];
                if ((h2 >> 16) != (y >> 16)) {
                    continue;
                }
                const uint64_t middle = h2 ^ y;
                if (middle < kFirstUnit || middle >= kFirstUnit + kUnitCount) {
                    continue;
                }
                const uint32_t pair = tableValues[slot];
                std::u16string path = prefix;
                path += static_cast<char16_t>(kFirstUnit + pair / kUnitCount);
                path += static_cast<char16_t>(kFirstUnit + pair % kUnitCount);
                path += static_cast<char16_t>(middle);
                path += static_cast<char16_t>(kFirstUnit + d);
                path += static_cast<char16_t>(kFirstUnit + e);
                if (HashName(std::u16string_view(path)) == key) {
                    return path;
                }
            }
        }
    }
    return {};
}

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, separator)) {
        fields.push_back(field);
    }
    if (!line.empty() && line.back() == separator) {
        fields.emplace_back();
    }
    return fields;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orrivane_keypaths <texts table>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> comments;
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            comments.push_back(line);
            continue;
        }
        const std::vector<std::string> fields = Split(line, '\t');
        if (fields.size() != 4) {
            std::fprintf(stderr, "bad row: %s\n", line.c_str());
            return 1;
        }
        Row row;
        row.key = std::stoull(fields[0], nullptr, 16);
        row.path = fields[1];
        row.meaning = fields[2];
        row.text = fields[3];
        rows.push_back(row);
    }
    std::vector<size_t> todo;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (HashName(std::u16string_view(Util::Utf8ToWide(rows[i].path))) != rows[i].key) {
            todo.push_back(i);
        }
    }
    std::fprintf(stderr, "%zu of %zu paths to find\n", todo.size(), rows.size());
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (size_t n = next++; n < todo.size(); n = next++) {
                Row& row = rows[todo[n]];
                // A prefix that already carries a suffix is searched from its readable part again.
                const std::string prefix = row.path.substr(0, row.path.find('~')) + "~";
                const std::u16string path = FindPath(row.key, Util::Utf8ToWide(prefix));
                if (path.empty()) {
                    std::fprintf(stderr, "no path found for %016llx\n", static_cast<unsigned long long>(row.key));
                    failed = true;
                    continue;
                }
                row.path = Util::WideToUtf8(path);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::ofstream out(argv[1], std::ios::trunc);
    for (const std::string& comment : comments) {
        out << comment << '\n';
    }
    for (const Row& row : rows) {
        char key[24];
        std::snprintf(key, sizeof(key), "0x%016llx", static_cast<unsigned long long>(row.key));
        out << key << '\t' << row.path << '\t' << row.meaning << '\t' << row.text << '\n';
    }
    return failed ? 1 : 0;
}
