/*
 * Works on the output as a list of one-character strings, so that spacing can change without
 * moving any index. Each ASCII mark found in the input gets its own pass over that shared list,
 * and a later mark sees the edits of the earlier ones. The joined list is the result; only spaces
 * are ever added or dropped.
 */
#include "textnorm/src/fst/PunctuationSpacing.h"

#include <algorithm>
#include <vector>

#include "Platform/Foundation/Utf8.h"
#include "textnorm/src/text/Replace.h"

namespace textnorm::fst::driver {

namespace {

std::string utf8(char32_t character) {
    std::string text;
    platform::appendUtf8(text, character);
    return text;
}

bool isAsciiPunctuation(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Aligns the spacing around one mark. Output elements are single characters at first;
// they may become empty or gain a trailing space.
void alignMark(char32_t mark, const std::vector<char32_t>& in, std::vector<std::string>& out) {
    const std::string markText = utf8(mark);
    // Counted afresh for this mark; with equal counts the nth occurrences are partners whatever
    // stands beside them.
    const bool equal = std::count(in.begin(), in.end(), mark) == std::count(out.begin(), out.end(), markText);
    std::size_t i = 0;
    std::size_t o = 0;
    while (true) {
        const auto inNext = std::find(in.begin() + static_cast<std::ptrdiff_t>(i), in.end(), mark);
        if (inNext == in.end()) {
            return;
        }
        const auto outNext = std::find(out.begin() + static_cast<std::ptrdiff_t>(o), out.end(), markText);
        if (outNext == out.end()) {
            return;
        }
        i = static_cast<std::size_t>(inNext - in.begin());
        o = static_cast<std::size_t>(outNext - out.begin());
        const bool hasBefore = i > 0 && o > 0;
        const bool hasAfter = i + 1 < in.size() && o + 1 < out.size();
        const bool valid =
            (hasBefore && out[o - 1] == utf8(in[i - 1])) || (hasAfter && out[o + 1] == utf8(in[i + 1]));
        // Only the input moves on; the same output mark is tried against the next input one. With
        // input "1-2 a-b" and output "one two a- b", the first input hyphen shares no neighbour,
        // the second shares the "a", and the space after the output hyphen goes.
        if (!equal && !valid) {
            ++i;
            continue;
        }
        if (hasBefore) {
            if (out[o - 1] == " " && in[i - 1] != U' ') {
                // Emptied rather than erased, so the positions after it stay valid.
                out[o - 1].clear();
            } else if (out[o - 1] != " " && in[i - 1] == U' ') {
                // For input "a - b" and output "a-b", "a" becomes "a " here and "-" becomes "- "
                // below, which joins to "a - b".
                out[o - 1] += ' ';
            }
        }
        if (hasAfter) {
            if (out[o + 1] == " " && in[i + 1] != U' ') {
                out[o + 1].clear();
            } else if (out[o + 1] != " " && in[i + 1] == U' ') {
                // The space goes after the mark itself.
                out[o] += ' ';
            }
        }
        ++i;
        ++o;
    }
}

} // namespace

std::string post_process_punct(std::string_view input, std::string_view output) {
    std::string source(input);
    if (source.find("``") != std::string::npos && output.find("``") == std::string_view::npos) {
        source = replaceAll(source, "``", "\"");
    }
    const std::vector<char32_t> in = platform::codePoints(source);
    std::vector<std::string> out;
    for (const char32_t character : platform::codePoints(output)) {
        out.push_back(utf8(character));
    }
    for (char32_t mark = 0x21; mark <= 0x7E; ++mark) {
        if (isAsciiPunctuation(mark) && std::find(in.begin(), in.end(), mark) != in.end()) {
            alignMark(mark, in, out);
        }
    }
    std::string result;
    result.reserve(output.size() + 8);
    for (const std::string& element : out) {
        result += element;
    }
    return result;
}

} // namespace textnorm::fst::driver
