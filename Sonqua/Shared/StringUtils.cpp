#include "Sonqua/Shared/StringUtils.h"

#include <string>

#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"

namespace sonqua {

namespace {

// Each character in canonical decomposition, so that equal strings mean canonically
// equivalent characters and the table compares bytes rather than normalizing each time.
std::vector<std::string> canonicalCharacters(std::string_view text) {
    std::vector<std::string> characters = platform::graphemes(text);
    for (std::string& character : characters) {
        character = platform::normalized(character, platform::NormalizationForm::nfd);
    }
    return characters;
}

} // namespace

int StringUtils::levenshteinDistance(std::string_view first, std::string_view second) {
    return levenshteinDistance(canonicalCharacters(first), canonicalCharacters(second));
}

} // namespace sonqua
