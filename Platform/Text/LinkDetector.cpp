#include "Platform/Text/LinkDetector.h"

#include <memory>

#include <unicode/regex.h>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/HexDigits.h"
#include "Platform/Text/Internal/IcuString.h"

namespace platform {
namespace {

// Group 1: a URL with its scheme; group 2: a host (with optional port and path) written without one. A
// bare host must not continue a word, an address ("ann@zoom.us") or a path, and must end at its last
// label.
constexpr const char* linkPattern =
    R"((https?://[^\s<>"]+))"
    R"(|((?<![\p{L}\p{N}_@.\-/:%])(?:[\p{L}\p{N}](?:[\p{L}\p{N}\-]{0,61}[\p{L}\p{N}])?\.)+\p{L}{2,63})"
    R"((?![\p{L}\p{N}_\-@])(?::[0-9]{1,5})?(?:[/?#][^\s<>"]*)?))";

const icu::RegexPattern& compiledLinkPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu_support::toUnicodeString(linkPattern), UREGEX_CASE_INSENSITIVE, where, status));
        icu_support::throwIfFailed(status, "link pattern");
        return compiled;
    }();
    return *pattern;
}

bool closesSentence(char c) {
    return std::string_view(".,;:!?'\"").find(c) != std::string_view::npos;
}

// A closing bracket ends a link unless the link opened it ("https://host/wiki/Term_(topic)").
bool closesUnopenedBracket(std::string_view link) {
    const char last = link.back();
    const char open = last == ')' ? '(' : last == ']' ? '[' : last == '}' ? '{' : '\0';
    if (open == '\0') {
        return false;
    }
    std::ptrdiff_t depth = 0;
    for (const char c : link) {
        depth += c == open ? 1 : c == last ? -1 : 0;
    }
    return depth < 0;
}

std::string_view trimmedLink(std::string_view link) {
    while (!link.empty() && (closesSentence(link.back()) || closesUnopenedBracket(link))) {
        link.remove_suffix(1);
    }
    return link;
}

bool allowedInURL(char c) {
    return isASCIIAlphanumeric(c) ||
           std::string_view("-._~:/?#[]@!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Brackets belong only around an IP literal in the host, so after the authority they are escaped too.
std::string urlText(std::string_view link, bool hasScheme) {
    std::string url = hasScheme ? "" : "http://";
    const std::size_t authorityStart = hasScheme ? link.find("//") + 2 : 0;
    const std::size_t authorityEnd = link.find_first_of("/?#", authorityStart);
    for (std::size_t index = 0; index < link.size(); ++index) {
        const char c = link[index];
        const bool escape = c == '%' && index + 2 < link.size() && hex::digitValue(link[index + 1]) >= 0 &&
                            hex::digitValue(link[index + 2]) >= 0;
        const bool bracketInPath = (c == '[' || c == ']') && index >= authorityEnd;
        if (escape || (allowedInURL(c) && !bracketInPath)) {
            url += c;
        } else {
            url += '%';
            url += hex::upperDigits[static_cast<unsigned char>(c) >> 4];
            url += hex::upperDigits[static_cast<unsigned char>(c) & 0xF];
        }
    }
    return url;
}

} // namespace

std::vector<LinkDetector::Link> LinkDetector::links(std::string_view text) {
    const icu::UnicodeString unicodeText = icu_support::toUnicodeString(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiledLinkPattern().matcher(unicodeText, status));
    icu_support::throwIfFailed(status, "link search");
    std::vector<Link> found;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const bool hasScheme = matcher->start(1, status) >= 0;
        const std::string matched = icu_support::toUtf8(matcher->group(status));
        const std::string_view link = trimmedLink(matched);
        // What is left must still name a host: "https://." is no link.
        const std::size_t hostStart = hasScheme ? link.find("//") + 2 : 0;
        if (link.size() <= hostStart || link[hostStart] == '/') {
            continue;
        }
        found.push_back({std::string(link), urlText(link, hasScheme)});
    }
    icu_support::throwIfFailed(status, "link search");
    return found;
}

} // namespace platform
