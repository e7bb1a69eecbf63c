/*
 * Splits decoded text in one left-to-right pass into plain text and token contents.
 */
#include "Sonqua/Shared/SpecialTokens.h"

namespace sonqua {

SpecialTokens SpecialTokens::scan(std::string_view decoded) {
    SpecialTokens result;
    std::size_t copied = 0;
    std::size_t position = decoded.find("<|");
    while (position != std::string_view::npos) {
        const std::size_t innerStart = position + 2;
        const std::size_t bar = decoded.find('|', innerStart);
        // With no bar left, no later "<|" can close either, so the remainder stays text.
        if (bar == std::string_view::npos) {
            break;
        }
        if (bar + 1 < decoded.size() && decoded[bar + 1] == '>') {
            result.text.append(decoded.substr(copied, position - copied));
            result.tags.emplace_back(decoded.substr(innerStart, bar - innerStart));
            copied = bar + 2;
            position = decoded.find("<|", copied);
        } else {
            // Moving on by one character lets "<|a<|b|>" give the text "<|a" and the tag "b".
            position = decoded.find("<|", position + 1);
        }
    }
    result.text.append(decoded.substr(copied));
    return result;
}

} // namespace sonqua
