/*
 * Pins the phones of whole Spanish sentences and of the allophone step beneath them. Sentences run
 * first with an empty lexicon, so the rules alone decide, and then with entries that compete with
 * the rules. The last test calls the allophone step directly, passing in the phone that a sentence
 * would supply as context.
 */
#include "Sonqua/G2P/Spanish/SpanishG2P.h"
#include "Sonqua/Shared/Speech/KokoroAneLexicon.h"

#include <string>

#include <gtest/gtest.h>

namespace sonqua::SpanishG2P {
namespace {

TEST(SpanishG2P, PhonemizesSentencesByRule) {
    // Neighbours matter: the n of "un" turns to m before "beso", but a comma between the two words
    // keeps it n. "de" is unstressed inside a sentence and stressed before the full stop.
    const std::pair<std::string, std::string> cases[] = {
        {"de.", "dˈe."},
        {"casa de agua", "kˈasa ðe ˈaɣwa"},
        {"un beso", "ˈum bˈeso"},
        {"usted es", "ustˈeð ˈes"},
        {"la boda", "la βˈoða"},
        {"un, beso", "ˈun, bˈeso"},
        {"un gato", "ˈuŋ ɡˈato"},
        {"¿Qué?", "¿kˈe?"},
        {"«sí»", "“sˈi”"},
        {"universidad", "ˌuniβˌeɾsiðˈad"},
        {"pingüino", "piŋɡwˈino"},
        {"PP", "pˌepˈe"},
        {"B", "bˈe"},
        {"EE", "ˈee"},
        {"FBI", "fβˈi"},
        {"Á", "ˈa"},
        {"don't", "dˈon t"},
        {"don’t", "dˈon ’ t"},
        {"12 34_5", ""},
        {"y", "i"},
        {"pan y vino", "pˈan i βˈino"},
        {"apto", "ˈapːto"},
        {"a — b", "ˈa — b"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(phonemize(text, KokoroAneLexicon::empty()), expected) << text;
    }
}

TEST(SpanishG2P, LexiconEntriesServeStressedWordsAndAdaptOnlyTheirFirstPhone) {
    // Unstressed "y" and "de" ignore their entries, while "y" before a full stop takes its own.
    // "boda" softens its b after "la" but keeps the entry's d, where the rules would give ð.
    const KokoroAneLexicon lexicon({{"y", "ʝˈa"}, {"boda", "bˈoda"}, {"de", "dˈe"}}, {}, {});
    EXPECT_EQ(phonemize("pan y vino", lexicon), "pˈan i βˈino");
    EXPECT_EQ(phonemize("pan y.", lexicon), "pˈan ʝˈa.");
    EXPECT_EQ(phonemize("la boda", lexicon), "la βˈoda");
    EXPECT_EQ(phonemize("casa de agua", lexicon), "kˈasa ðe ˈaɣwa");
}

TEST(SpanishG2P, AllophonesFollowThePreviousPhone) {
    struct Case {
        std::string phones;
        // Empty means that no phone comes before, so an initial b stays hard.
        std::optional<char32_t> previous;
        bool firstPhoneOnly;
        std::string expected;
    };
    const Case cases[] = {
        {"bˈoda", std::nullopt, false, "bˈoða"},
        {"bˈoda", U'a', false, "βˈoða"},
        {"bˈoda", U'n', false, "bˈoða"},
        {"bˈoda", U'a', true, "βˈoda"},
        {"ad", std::nullopt, false, "ad"},
        {"ɡlˈoɾja", U'a', false, "ɣlˈoɾja"},
        {"ˈanfoɾa", std::nullopt, false, "ˈamfoɾa"},
        {"ob", std::nullopt, false, "oβ"},
        {"obtˈeneɾ", std::nullopt, false, "obtˈeneɾ"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(applyAllophones(item.phones, item.previous, item.firstPhoneOnly), item.expected)
            << item.phones;
    }
}

} // namespace
} // namespace sonqua::SpanishG2P
