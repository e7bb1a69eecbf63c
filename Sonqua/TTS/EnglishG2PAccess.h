#pragma once

#include <functional>

#include "Sonqua/TTS/StyleTTS2Phonemizer.h"

namespace sonqua {

// How the English engines reach their grapheme-to-phoneme model: loading it before use and asking it for
// one word. The process-wide G2PModel by default; tests script both.
struct EnglishG2PAccess {
    std::function<void()> load;
    StyleTTS2Phonemizer::Fallback phonemize;

    static EnglishG2PAccess shared();
};

} // namespace sonqua
