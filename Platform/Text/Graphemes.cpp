#include "Platform/Text/Graphemes.h"

#include <cstdint>

#include <unicode/utext.h>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Text/Internal/BreakIterators.h"
#include "Platform/Text/Internal/IcuString.h"

namespace platform {

namespace {

// Calls visit(begin, end) with the byte range of each cluster until it returns false.
// The iterator works on the UTF-8 bytes directly, so its boundaries are byte offsets
// into the input.
template <typename Visit> void forEachGrapheme(std::string_view utf8, Visit visit) {
    if (utf8.empty()) {
        return;
    }
    icu_support::requireIcuLength(utf8);
    UErrorCode status = U_ZERO_ERROR;
    UText text = UTEXT_INITIALIZER;
    utext_openUTF8(&text, utf8.data(), static_cast<std::int64_t>(utf8.size()), &status);
    icu_support::throwIfFailed(status, "grapheme segmentation");

    icu::BreakIterator& iterator = icu_support::threadCharacterBreakIterator();
    iterator.setText(&text, status); // keeps its own shallow clone of `text`
    utext_close(&text);
    icu_support::throwIfFailed(status, "grapheme segmentation");

    std::int32_t begin = iterator.first();
    for (std::int32_t end = iterator.next(); end != icu::BreakIterator::DONE; end = iterator.next()) {
        if (!visit(static_cast<std::size_t>(begin), static_cast<std::size_t>(end))) {
            return;
        }
        begin = end;
    }
}

} // namespace

std::vector<std::string> graphemes(std::string_view utf8) {
    std::vector<std::string> result;
    forEachGrapheme(utf8, [&](std::size_t begin, std::size_t end) {
        result.emplace_back(utf8.substr(begin, end - begin));
        return true;
    });
    return result;
}

std::size_t graphemeCount(std::string_view utf8) {
    // In ASCII every character is a cluster of its own but CR LF, which is one: a short command that
    // counts its arguments' characters never builds the break iterator.
    if (isASCII(utf8)) {
        std::size_t count = utf8.size();
        for (std::size_t at = utf8.find("\r\n"); at != std::string_view::npos;
             at = utf8.find("\r\n", at + 2)) {
            --count;
        }
        return count;
    }
    std::size_t count = 0;
    forEachGrapheme(utf8, [&](std::size_t, std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string_view firstGrapheme(std::string_view utf8) {
    std::string_view first;
    forEachGrapheme(utf8, [&](std::size_t begin, std::size_t end) {
        first = utf8.substr(begin, end - begin);
        return false;
    });
    return first;
}

void visitGraphemes(std::string_view utf8,
                    const std::function<bool(std::size_t begin, std::size_t end)>& visit) {
    forEachGrapheme(utf8, visit);
}

} // namespace platform
