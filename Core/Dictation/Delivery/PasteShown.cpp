#include "Core/Dictation/Delivery/PasteShown.h"

#include <cstddef>
#include <string_view>

#include "Platform/Text/Graphemes.h"

namespace tamsel {
namespace {

// Long enough that only the paste puts it right before the cursor, short enough for any read.
constexpr std::size_t tailBytes = 64;

std::string withoutLineBreaks(std::string text) {
    std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    return text;
}

} // namespace

bool pasteShown(const std::string& before, const std::string& now, const std::string& words,
                bool cursorAdvanced) {
    const std::string field = withoutLineBreaks(now);
    if (!cursorAdvanced && field == withoutLineBreaks(before)) {
        return false;
    }
    const std::string pasted = withoutLineBreaks(words);
    const std::size_t start = pasted.size() > tailBytes ? pasted.size() - tailBytes : 0;
    return field.ends_with(std::string_view(pasted).substr(start));
}

bool wholeTextShown(const std::string& before, const std::string& now, const std::string& words,
                    std::size_t readLimit) {
    const std::string field = withoutLineBreaks(now);
    const std::string expected = withoutLineBreaks(before + words);
    if (field == expected) {
        return true;
    }
    // Shorter than expected, the read is whole only when it holds as much as a read can: a field that
    // lost the words' first characters shows a shorter text that ends the same way.
    return expected.ends_with(field) && platform::graphemes(field).size() >= readLimit;
}

} // namespace tamsel
