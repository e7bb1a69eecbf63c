#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One match in a searched UTF-8 text, as views into that text.
struct RegexMatch {
    // Byte offsets of the whole match in the searched text.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view matched;
    // Capture groups 1, 2 ...; a group that took no part in the match is absent.
    std::vector<std::optional<std::string_view>> groups;
};

// A regular expression in ICU's syntax, compiled once and then used from any thread. Classes are
// Unicode's: `\d` is any decimal digit (general category Nd), not only 0-9, and `.` is one code point.
// Ill-formed UTF-8 in a searched text reads as U+FFFD; offsets are always bytes of the text as given.
class RegularExpression {
public:
    // Throws platform::Error naming ICU's reason when the pattern does not compile.
    explicit RegularExpression(std::string_view pattern);

    // The whole of `text` matches.
    bool matchesWhole(std::string_view text) const;
    // The non-overlapping matches, from the start.
    std::vector<RegexMatch> matches(std::string_view text) const;
    // `text` with each match replaced by what `replacement` makes of it; the rest copied unchanged.
    std::string replacingMatches(std::string_view text,
                                 const std::function<std::string(const RegexMatch&)>& replacement) const;

private:
    struct Compiled;
    std::shared_ptr<const Compiled> compiled_;
};

} // namespace platform
