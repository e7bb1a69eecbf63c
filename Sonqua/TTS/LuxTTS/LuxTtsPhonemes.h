#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace sonqua {

// The classes of phoneme characters the LuxTTS converter's form choices and endings test.
struct LuxTtsPhonemes {
    LuxTtsPhonemes() = delete;

    static constexpr std::string_view primaryStress = "\u02C8";   // ˈ
    static constexpr std::string_view secondaryStress = "\u02CC"; // ˌ

    static constexpr std::array<std::string_view, 19> vowels{
        "a", "e", "i", "o", "u", "æ", "ɑ", "ɐ", "ɔ", "ə", "ɛ", "ɜ", "ɪ", "ʊ", "ʌ", "ʉ", "ɒ", "ɚ", "ᵻ",
    };
    static constexpr std::array<std::string_view, 7> voiceless{"p", "t", "k", "f", "θ", "s", "ʃ"};
    static constexpr std::array<std::string_view, 4> sibilants{"s", "z", "ʃ", "ʒ"};

    // `character` is one user-perceived character; a vowel with a combining mark is none of these.
    static bool isVowel(std::string_view character) {
        return std::ranges::find(vowels, character) != vowels.end();
    }
    static bool isVoiceless(std::string_view character) {
        return std::ranges::find(voiceless, character) != voiceless.end();
    }
    static bool isSibilant(std::string_view character) {
        return std::ranges::find(sibilants, character) != sibilants.end();
    }
    static bool isStressMark(std::string_view character) {
        return character == primaryStress || character == secondaryStress;
    }
};

} // namespace sonqua
