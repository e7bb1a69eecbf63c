#pragma once

#include "Sonqua/G2P/Spanish/SpanishWordTranscription.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonqua {
class KokoroAneLexicon;
}

// Spanish text to the phoneme string of the Kokoro Spanish voice, by rule and the lexicon: function
// words unstressed unless a pause follows, acronyms spelled, allophones inside and across words.
// Pure; never fails.
namespace sonqua::SpanishG2P {

struct Token {
    std::string text;
    bool isWord = false;
    bool operator==(const Token&) const = default;
};

std::string phonemize(std::string_view text, const KokoroAneLexicon& lexicon);

// Runs of letters, and one token per other character; whitespace, numbers and "_" are dropped.
std::vector<Token> tokenize(std::string_view text);
bool isAcronym(std::string_view word);
std::string spell(std::string_view word);
// b d ɡ soften and n assimilates by their neighbours; a lexicon entry adapts only its first phone.
std::string applyAllophones(std::string_view phones, std::optional<char32_t> previous, bool firstPhoneOnly);

} // namespace sonqua::SpanishG2P
