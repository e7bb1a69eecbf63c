/*
 * Pins how a single word turns into phones and stress marks with no neighbouring word involved.
 * The same words are run at different stress levels to show which marks and vowels depend on the
 * level. Folding of foreign letters is checked on its own, since it decides which letters survive.
 */
#include "Sonqua/G2P/Spanish/SpanishWordTranscription.h"

#include <string>

#include <gtest/gtest.h>

namespace sonqua::SpanishG2P {
namespace {

TEST(SpanishWordTranscription, TranscribesWordsSyllableBySyllable) {
    // Stressed e opens to ɛ in "siento" but not in "tienes". "sr" has no vowel and so gets no
    // mark, and "øß" has no letter left to speak.
    const std::pair<std::string, std::string> cases[] = {
        {"siento", "sjˈɛnto"},
        {"gente", "xˈɛnte"},
        {"tren", "tɾˈen"},
        {"tienes", "tjˈenes"},
        {"muy", "mˈuj"},
        {"hoy", "ˈoɪ"},
        {"rey", "rˈA"},
        {"aire", "ˈIɾe"},
        {"ciudad", "θjudˈad"},
        {"riel", "riˈel"},
        {"prior", "pɾiˈoɾ"},
        {"Mario", "mˈaɾjo"},
        {"universidad", "ˌunibˌeɾsidˈad"},
        {"rápidamente", "rˈapidamˈente"},
        {"demente", "dˈemˈente"},
        {"aéreo", "aˈeɾeo"},
        {"ahí", "aˈi"},
        {"camping", "kampˈiŋ"},
        {"guerra", "ɡˈera"},
        {"pingüino", "pinɡwˈino"},
        {"examen", "eksˈamen"},
        {"atlas", "ˈatlas"},
        {"sr", "sr"},
        {"chico", "ʧˈiko"},
        {"queso", "kˈeso"},
        {"calle", "kˈaʎe"},
        {"niño", "nˈiɲo"},
        {"honra", "ˈonra"},
        {"façade", "fakˈade"},
        {"øß", ""},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(phonemizeWord(word, Stress::primary), expected) << word;
    }
}

TEST(SpanishWordTranscription, SecondaryAndNoStressMarkOnlyTheStressedSyllable) {
    // Primary stress gives this word two further secondary marks; here they vanish. "siento" also
    // keeps a plain e, so the open ɛ belongs to primary stress.
    EXPECT_EQ(phonemizeWord("universidad", Stress::secondary), "unibeɾsidˌad");
    EXPECT_EQ(phonemizeWord("universidad", Stress::none), "unibeɾsidad");
    EXPECT_EQ(phonemizeWord("siento", Stress::secondary), "sjˌento");
    EXPECT_EQ(phonemizeWord("rápidamente", Stress::none), "rapidamente");
}

TEST(SpanishWordTranscription, FoldsForeignLettersIntoTheSpanishAlphabet) {
    EXPECT_EQ(foldForeign("ça"), "ca");
    // The grave accent is dropped and the acute kept; the other characters here disappear without
    // a replacement.
    EXPECT_EQ(foldForeign("àéø'ß-æ"), "aé");
    EXPECT_EQ(foldForeign("ñü"), "ñü");
}

} // namespace
} // namespace sonqua::SpanishG2P
