/*
 * Turns an ASCII point cloud into an array of coloured points with integer positions and the box
 * that encloses them. Load reads the file into memory and hands it to Parse, which pulls tokens
 * from one CTokenReader: first the header up to end_header, then six or seven numbers per point.
 * The reader's position carries over from the header to the points. Results gather in locals and
 * reach the members only after the last point, so a refused text leaves the loader empty.
 */
#include "resources/point_cloud_loader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

#include "core/fatal_exit.h"

namespace Actors {

namespace {

// Tokens are runs of characters from '!' to '~'; everything else (blanks, line ends, bytes of 0x80 and above)
// separates them.
class CTokenReader {
public:
    explicit CTokenReader(std::string_view text) : m_text(text) {}

    // Skips separators, then takes the longest run of token characters. The token is a view into
    // the text, valid only as long as the text is; at the end of the text it is left unchanged.
    bool Next(std::string_view& token)
    {
        while (m_at < m_text.size() && !IsTokenChar(m_text[m_at])) {
            ++m_at;
        }
        if (m_at == m_text.size()) {
            return false;
        }
        const size_t start = m_at;
        while (m_at < m_text.size() && IsTokenChar(m_text[m_at])) {
            ++m_at;
        }
        token = m_text.substr(start, m_at - start);
        return true;
    }

    // Counts from just behind the last token, so the separator that follows it is included.
    size_t Remaining() const { return m_text.size() - m_at; }

private:
    static bool IsTokenChar(char c)
    {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= '!' && byte < 0x7F;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

// Accepts a token only if the number uses all of it: "12" passes as an integer, "12a" and "1.0" do
// not. A value out of T's range is refused too.
template <typename T>
bool ParseWhole(std::string_view token, T& value)
{
    const char* begin = token.data();
    const char* end = token.data() + token.size();
    // from_chars does not take a leading plus sign, so it is stepped over here.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    const auto [ptr, error] = std::from_chars(begin, end, value);
    return error == std::errc() && ptr == end;
}

// Returns false in every case, so a caller can store the reason and leave in one statement; a null
// pError drops the reason.
bool Fail(std::string* pError, const std::string& reason)
{
    if (pError != nullptr) {
        *pError = reason;
    }
    return false;
}

}  // namespace

void CPointCloudLoader::Clear()
{
    // The bounds start inverted so that the first point replaces both; a cloud of zero points
    // keeps them this way.
    m_minimum = {2147483647, 2147483647, 2147483647};
    m_maximum = {-2147483647 - 1, -2147483647 - 1, -2147483647 - 1};
    m_count = 0;
    m_points.reset();
}

bool CPointCloudLoader::Parse(std::string_view text, std::string* pError)
{
    Clear();
    CTokenReader reader(text);
    std::string_view token;
    uint64_t count = 0;
    bool haveCount = false;
    int properties = 0;
    bool ended = false;
    // The header is read by token, not by line: words other than these three are passed over, and
    // property types and names are not looked at.
    while (reader.Next(token)) {
        if (token == "end_header") {
            ended = true;
            break;
        }
        if (token == "vertex") {
            if (!reader.Next(token) || !ParseWhole(token, count)) {
                return Fail(pError, "the point cloud's vertex count is not a number");
            }
            haveCount = true;
        } else if (token == "property") {
            ++properties;
        }
    }
    if (!ended || !haveCount) {
        return Fail(pError, "the point cloud has no complete header");
    }
    if (properties != 6 && properties != 7) {
        return Fail(pError, "the point cloud must have 6 or 7 properties, not " + std::to_string(properties));
    }
    // One number per property. With 6 properties and 120 characters left, 120 / 12 + 1 lets at
    // most 11 points through.
    const int values = properties;
    // Every value takes at least one character and one separator, so the count can be checked before anything is
    // allocated: a forged count cannot ask for more memory than the file could describe.
    if (count > reader.Remaining() / (2 * static_cast<uint64_t>(values)) + 1) {
        return Fail(pError, "the point cloud announces more points than the file holds");
    }
    auto points = std::make_unique<CloudPoint[]>(count);
    CloudBounds minimum = m_minimum;
    CloudBounds maximum = m_maximum;
    for (uint64_t i = 0; i < count; ++i) {
        CloudPoint& point = points[i];
        int32_t position[3] = {};
        for (int32_t& component : position) {
            if (!reader.Next(token)) {
                return Fail(pError, "the point cloud ends before its announced points");
            }
            if (!ParseWhole(token, component)) {
                return Fail(pError, "a point position is not a whole number: " + std::string(token));
            }
        }
        // The file's order is x, z, y: its vertical axis is the third value.
        point.x = position[0];
        point.z = position[1];
        point.y = position[2];
        float colour[4] = {0.0f, 0.0f, 0.0f, 255.0f};
        for (int c = 0; c < values - 3; ++c) {
            if (!reader.Next(token)) {
                return Fail(pError, "the point cloud ends before its announced points");
            }
            // from_chars also reads "inf" and "nan" as floats, hence the test for a finite value.
            if (!ParseWhole(token, colour[c]) || !std::isfinite(colour[c])) {
                return Fail(pError, "a point colour is not a number: " + std::string(token));
            }
        }
        point.r = colour[0] / 255.0f;
        point.g = colour[1] / 255.0f;
        point.b = colour[2] / 255.0f;
        // Without a seventh property the point is opaque.
        point.a = values == 7 ? colour[3] / 255.0f : 1.0f;
        minimum = {std::min(minimum.x, point.x), std::min(minimum.y, point.y), std::min(minimum.z, point.z)};
        maximum = {std::max(maximum.x, point.x), std::max(maximum.y, point.y), std::max(maximum.z, point.z)};
    }
    m_minimum = minimum;
    m_maximum = maximum;
    m_count = count;
    m_points = std::move(points);
    return true;
}

void CPointCloudLoader::Load(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        App::FatalExit(App::kFatalInternal, "the player model cannot be opened");
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string error;
    if (!Parse(text, &error)) {
        error = "the player model is refused: " + error;
        App::FatalExit(App::kFatalInternal, error.c_str());
    }
}

}  // namespace Actors
