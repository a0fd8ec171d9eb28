#include "bake/text_table.h"

#include <charconv>
#include <map>
#include <memory>

namespace Bake {

namespace {

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

bool Fail(std::string* pError, const std::string& reason, int line)
{
    if (pError != nullptr) {
        *pError = "line " + std::to_string(line) + ": " + reason;
    }
    return false;
}

// A group of the file: its entries (the last path component with its text) and its sub-groups, each in the order
// of first use.
struct Group {
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::pair<std::string, std::unique_ptr<Group>>> groups;

    Group& Child(std::string_view name)
    {
        for (auto& [childName, child] : groups) {
            if (childName == name) {
                return *child;
            }
        }
        groups.emplace_back(std::string(name), std::make_unique<Group>());
        return *groups.back().second;
    }
};

void WriteGroup(const Group& group, int depth, std::string& out)
{
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    for (const auto& [name, text] : group.entries) {
        out += indent + "\"" + name + "\" { \"" + text + "\" }\n";
    }
    for (const auto& [name, child] : group.groups) {
        out += indent + "\"" + name + "\" [\n";
        WriteGroup(*child, depth + 1, out);
        out += indent + "]\n";
    }
}

}  // namespace

bool ParseTextTable(std::string_view source, std::vector<TextRow>& rows, std::string* pError)
{
    rows.clear();
    int lineNumber = 0;
    for (std::string_view line : Split(source, '\n')) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::vector<std::string_view> fields = Split(line, '\t');
        if (fields.size() != 4) {
            return Fail(pError, "a row needs 4 tab-separated fields", lineNumber);
        }
        TextRow row;
        std::string_view key = fields[0];
        if (key.starts_with("0x")) {
            key.remove_prefix(2);
        }
        const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), row.key, 16);
        if (error != std::errc() || end != key.data() + key.size() || key.empty()) {
            return Fail(pError, "the key is not a hexadecimal number", lineNumber);
        }
        row.path = fields[1];
        row.meaning = fields[2];
        row.text = fields[3];
        if (row.path.find('"') != std::string::npos || row.text.find('"') != std::string::npos) {
            return Fail(pError, "a path or text holds a quote, which the file cannot carry", lineNumber);
        }
        const std::vector<std::string_view> parts = Split(row.path, ':');
        for (std::string_view part : parts) {
            if (part.empty()) {
                return Fail(pError, "the path has an empty component", lineNumber);
            }
        }
        // Only the file's last close may be outermost (an outermost close leaves its path open for what follows),
        // so every path lies inside one shared outermost group.
        if (parts.size() < 2 || (!rows.empty() && parts.front() != Split(rows.front().path, ':').front())) {
            return Fail(pError, "every path must lie inside the same outermost group", lineNumber);
        }
        rows.push_back(std::move(row));
    }
    return true;
}

std::string WriteLocalisationFile(const std::vector<TextRow>& rows)
{
    // Everything sits inside one outermost group: closing an outermost group would leave its path in place for
    // whatever follows, so only the last close may be outermost.
    Group root;
    for (const TextRow& row : rows) {
        const std::vector<std::string_view> parts = Split(row.path, ':');
        Group* group = &root;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            group = &group->Child(parts[i]);
        }
        group->entries.emplace_back(std::string(parts.back()), row.text);
    }
    std::string out = "// Orrivane texts, English. Made by the asset baker from assets/Localization/texts_en.tsv.\n";
    // The header line above holds no quote or bracket, so the reader skips it like any other text outside quotes.
    WriteGroup(root, 0, out);
    return out;
}

}  // namespace Bake
