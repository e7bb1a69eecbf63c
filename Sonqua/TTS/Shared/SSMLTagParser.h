#pragma once

#include <string_view>
#include <vector>

#include "Sonqua/TTS/Shared/SSMLParsedTag.h"

namespace sonqua {

// Finds the SSML elements the speech front end understands, `phoneme`, `sub` and `say-as`, in the
// exact shapes of its patterns (names in any case, quoted attribute values, content without "<"), not
// with an XML parser: malformed or nested markup is not recognized. An element lacking its required
// attribute (ph, alias, interpret-as) is not recognized either.
class SSMLTagParser {
public:
    // The elements from the last in the text to the first.
    static std::vector<SSMLParsedTag> parse(std::string_view text);
};

} // namespace sonqua
