/*
 * Compiles a pattern once through ICU and runs every search through one template,
 * forEachRegexMatch, which opens the text as UTF-8 and drives a new matcher over it. matchesWhole
 * and matches hand it visitors, and replacingMatches builds on the result of matches. A matcher
 * holds the state of its search, so each call makes its own from the shared, unchanging pattern;
 * that is what lets threads share one expression.
 */
#include "Platform/Text/RegularExpression.h"

#include <cstdint>

#include <unicode/parseerr.h>
#include <unicode/regex.h>
#include <unicode/utext.h>

#include "Platform/Text/Internal/IcuString.h"

namespace platform {

// Keeps ICU's types out of the header. Copies of an expression share one of these through a
// pointer to const.
struct RegularExpression::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// Calls visit(matcher) after each match found in `utf8`, from the start, until it returns false.
// The matcher reads the UTF-8 bytes directly, so its indexes are byte offsets into the input.
template <typename Visit>
void forEachRegexMatch(const icu::RegexPattern& pattern, std::string_view utf8, bool wholeOnly, Visit visit) {
    icu_support::requireIcuLength(utf8);
    UErrorCode status = U_ZERO_ERROR;
    UText text = UTEXT_INITIALIZER;
    utext_openUTF8(&text, utf8.data(), static_cast<std::int64_t>(utf8.size()), &status);
    icu_support::throwIfFailed(status, "regular expression matching");
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
    if (U_SUCCESS(status)) {
        matcher->reset(&text);
        if (wholeOnly) {
            if (matcher->matches(status) && U_SUCCESS(status)) {
                visit(*matcher);
            }
        } else {
            // The status is tested before the visitor runs, so a visitor never sees a match from a
            // failed search.
            while (matcher->find(status) && U_SUCCESS(status) && visit(*matcher)) {
            }
        }
    }
    // The matcher refers to the UText, so it goes first. The status is thrown only after both are
    // released.
    matcher.reset();
    utext_close(&text);
    icu_support::throwIfFailed(status, "regular expression matching");
}

RegexMatch regexMatchOf(const icu::RegexMatcher& matcher, std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    RegexMatch match;
    match.begin = static_cast<std::size_t>(matcher.start64(status));
    match.end = static_cast<std::size_t>(matcher.end64(status));
    match.matched = utf8.substr(match.begin, match.end - match.begin);
    const std::int32_t groupCount = matcher.groupCount();
    // Group 0 is the whole match and is not counted by ICU, so groups[0] holds capture 1. For
    // "(a)|(b)" on "b", groups[0] is absent and groups[1] is "b".
    for (std::int32_t group = 1; group <= groupCount; ++group) {
        const std::int64_t begin = matcher.start64(group, status);
        const std::int64_t end = matcher.end64(group, status);
        // ICU reports -1 for a group that took no part; a group that matched nothing has begin
        // equal to end and is kept as an empty view.
        if (begin < 0) {
            match.groups.emplace_back(std::nullopt);
        } else {
            match.groups.emplace_back(
                utf8.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
        }
    }
    icu_support::throwIfFailed(status, "regular expression matching");
    return match;
}

} // namespace

RegularExpression::RegularExpression(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    auto compiled = std::make_shared<Compiled>();
    compiled->pattern.reset(
        icu::RegexPattern::compile(icu_support::toUnicodeString(pattern), 0, parseError, status));
    icu_support::throwIfFailed(status, "regular expression compilation");
    compiled_ = std::move(compiled);
}

bool RegularExpression::matchesWhole(std::string_view text) const {
    bool matched = false;
    forEachRegexMatch(*compiled_->pattern, text, true, [&](const icu::RegexMatcher&) {
        matched = true;
        return false;
    });
    return matched;
}

std::vector<RegexMatch> RegularExpression::matches(std::string_view text) const {
    std::vector<RegexMatch> result;
    forEachRegexMatch(*compiled_->pattern, text, false, [&](const icu::RegexMatcher& matcher) {
        result.push_back(regexMatchOf(matcher, text));
        return true;
    });
    return result;
}

std::string
RegularExpression::replacingMatches(std::string_view text,
                                    const std::function<std::string(const RegexMatch&)>& replacement) const {
    std::string result;
    // End of the last match handled. With digits replaced in "a1b22" the matches are 1-2 and 3-5,
    // so "a" and "b" are copied between them and the tail from 5 is empty.
    std::size_t copied = 0;
    for (const RegexMatch& match : matches(text)) {
        result.append(text.substr(copied, match.begin - copied));
        result += replacement(match);
        copied = match.end;
    }
    result.append(text.substr(copied));
    return result;
}

} // namespace platform
