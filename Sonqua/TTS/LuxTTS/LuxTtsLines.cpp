/*
 * Cuts a text into views at its line feeds in one pass; the views point into the caller's buffer,
 * which must outlive them.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsLines.h"

namespace sonqua {

std::vector<std::string_view> luxTtsLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t lineStart = 0;
    for (std::size_t position = 0; position < text.size(); ++position) {
        if (text[position] != '\n' || (position > 0 && text[position - 1] == '\r')) {
            continue;
        }
        // An empty line is skipped: in "a\n\nb" the second line feed sits at lineStart itself.
        if (position > lineStart) {
            lines.push_back(text.substr(lineStart, position - lineStart));
        }
        lineStart = position + 1;
    }
    if (lineStart < text.size()) {
        lines.push_back(text.substr(lineStart));
    }
    return lines;
}

} // namespace sonqua
