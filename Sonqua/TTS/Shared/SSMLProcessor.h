#pragma once

#include <string_view>

#include "Sonqua/TTS/Shared/SSMLProcessingResult.h"

namespace sonqua {

// Resolves the SSML elements `phoneme`, `sub` and `say-as` in a text: a sub element becomes its
// alias, a say-as element its reading (SayAsInterpreter), a phoneme element its content plus a
// phonetic override for that word. Every other piece of markup stays as written. Never fails.
class SSMLProcessor {
public:
    static SSMLProcessingResult process(std::string_view text);
};

} // namespace sonqua
