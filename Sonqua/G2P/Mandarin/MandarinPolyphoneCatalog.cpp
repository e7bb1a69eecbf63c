/*
 * Builds its tables in two steps: one walk over the lines collects characters and readings, then
 * the readings are numbered, since a label id is a position in the full sorted list and cannot be
 * known earlier. The file loader checks size and encoding and hands the text to the same
 * constructor. The lookups afterwards only read the finished tables, and the digit form is derived
 * from a label's reading on demand.
 */
#include "Sonqua/G2P/Mandarin/MandarinPolyphoneCatalog.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"

namespace sonqua {

namespace {

constexpr std::size_t maxCatalogBytes = 16 * 1024 * 1024;

// The views point into `text` and are valid only as long as it is. A CRLF pair leaves an empty
// slice between its two bytes, which is dropped like a blank line.
std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        if (end > start) {
            lines.push_back(text.substr(start, end - start));
        }
        // Without a further line end, `end` is the text size, so `start` passes it and the loop
        // stops.
        start = end + 1;
    }
    return lines;
}

} // namespace

MandarinPolyphoneCatalog::LoadError
MandarinPolyphoneCatalog::LoadError::malformed(const std::string& message) {
    return LoadError(message, "POLYPHONIC_CHARS.txt parse error: " + message);
}

MandarinPolyphoneCatalog::MandarinPolyphoneCatalog(std::string_view text) {
    std::set<std::string> readings;
    std::vector<std::vector<std::string>> readingsByChar;
    for (const std::string_view rawLine : nonEmptyLines(text)) {
        const std::string_view line = platform::trimmingSpacesAndTabs(rawLine);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // One split at the first separator; separators right after it belong to no column.
        const std::size_t separator = line.find_first_of(" \t");
        // The line is already trimmed, so a separator is neither its first nor its last byte and
        // column 1 cannot be empty.
        if (separator == std::string_view::npos) {
            throw LoadError::malformed("expected '<hanzi><sep><bopomofo>', got '" + std::string(line) + "'");
        }
        const std::string hanzi(line.substr(0, separator));
        if (platform::graphemeCount(hanzi) != 1) {
            throw LoadError::malformed("expected single hanzi in column 1, got '" + hanzi + "'");
        }
        const std::string reading(platform::trimmingWhitespace(line.substr(separator + 1)));
        if (reading.empty()) {
            throw LoadError::malformed("empty bopomofo for '" + hanzi + "'");
        }
        // A repeated character keeps its first index, and its new reading joins the earlier ones:
        // lines for A, B, A give A index 0 with two readings and B index 1.
        auto [position, added] = charIndex_.try_emplace(hanzi, static_cast<int>(chars_.size()));
        if (added) {
            chars_.push_back(hanzi);
            readingsByChar.emplace_back();
        }
        readings.insert(reading);
        readingsByChar[static_cast<std::size_t>(position->second)].push_back(reading);
    }
    // A std::set of UTF-8 strings is in code point order.
    labels_.assign(readings.begin(), readings.end());
    for (std::size_t c = 0; c < chars_.size(); ++c) {
        std::vector<int> ids;
        for (const std::string& reading : readingsByChar[c]) {
            // Every reading is in `labels_`, so the lower bound is an exact hit. With labels a, b,
            // c, the readings c, a, c give the ids 2, 0.
            const int id =
                static_cast<int>(std::lower_bound(labels_.begin(), labels_.end(), reading) - labels_.begin());
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
                ids.push_back(id);
            }
        }
        candidatesByChar_.emplace(chars_[c], std::move(ids));
    }
}

MandarinPolyphoneCatalog MandarinPolyphoneCatalog::load(const std::filesystem::path& file) {
    const std::string text = platform::readFile(file, maxCatalogBytes);
    // Checked before parsing, because counting graphemes and sorting by code point both presume
    // valid UTF-8.
    if (!platform::isValidUtf8(text)) {
        throw platform::FileError("cannot read " + file.string() + ": the text is not valid UTF-8");
    }
    return MandarinPolyphoneCatalog(text);
}

// The pointer leads into the catalog's own map, so it must not outlive the catalog.
const std::vector<int>* MandarinPolyphoneCatalog::candidates(const std::string& character) const {
    const auto found = candidatesByChar_.find(character);
    return found == candidatesByChar_.end() ? nullptr : &found->second;
}

std::optional<std::string> MandarinPolyphoneCatalog::bopomofo(int label) const {
    if (label < 0 || static_cast<std::size_t>(label) >= labels_.size()) {
        return std::nullopt;
    }
    return labels_[static_cast<std::size_t>(label)];
}

std::optional<std::string> MandarinPolyphoneCatalog::bopomofoDigitForm(int label) const {
    auto reading = bopomofo(label);
    if (!reading) {
        return std::nullopt;
    }
    return toneDigitForm(*reading);
}

std::string MandarinPolyphoneCatalog::toneDigitForm(std::string_view reading) {
    if (reading.empty()) {
        return std::string(reading);
    }
    static constexpr std::array<std::pair<std::string_view, char>, 4> toneMarks{
        {{"\u02CA", '2'}, {"\u02C7", '3'}, {"\u02CB", '4'}, {"\u02D9", '5'}}};
    // Only a mark at the very end counts, and all its bytes are cut: "ㄏㄠˇ" becomes "ㄏㄠ3", while
    // "ㄇㄚ" matches none and becomes "ㄇㄚ1".
    for (const auto& [mark, digit] : toneMarks) {
        if (reading.ends_with(mark)) {
            std::string result(reading.substr(0, reading.size() - mark.size()));
            result.push_back(digit);
            return result;
        }
    }
    return std::string(reading) + "1";
}

} // namespace sonqua
