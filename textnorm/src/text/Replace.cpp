/*
 * Builds the result in one left-to-right pass, copying the text between matches; replacements are
 * not searched again, so a to that contains from cannot loop.
 */
#include "textnorm/src/text/Replace.h"

namespace textnorm {

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string_view::npos;
         found = text.find(from, start)) {
        result.append(text.substr(start, found - start)).append(to);
        start = found + from.size();
    }
    result.append(text.substr(start));
    return result;
}

} // namespace textnorm
