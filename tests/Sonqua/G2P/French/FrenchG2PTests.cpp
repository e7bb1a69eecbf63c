#include "Sonqua/G2P/French/FrenchG2P.h"
#include "Sonqua/G2P/French/FrenchPhonology.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

// The last argument lists words that refuse liaison: "les amis" gives "lez amˈi", but "les héros"
// keeps "le" although its phonemes also begin with a vowel.
KokoroAneLexicon smallLexicon() {
    return KokoroAneLexicon({{"bonjour", "bɔ̃ʒˈuʁ"},
                             {"le", "lə"},
                             {"les", "le"},
                             {"monde", "mˈɔ̃d"},
                             {"homme", "ˈɔm"},
                             {"amis", "amˈi"},
                             {"héros", "eʁˈo"},
                             {"il", "il"},
                             {"vous", "vu"},
                             {"neuf", "nˈœf"},
                             {"ans", "ˈɑ̃"},
                             {"ami", "amˈi"},
                             {"grand", "ɡʁˈɑ̃"},
                             {"trop", "tʁˈo"},
                             {"tout", "tu"},
                             {"aimable", "ɛmˈabl"}},
                            {}, {"héros"});
}

// Records every word it is asked for and answers from a fixed table.
struct RecordingFallback {
    // In order of asking, repeats included, so a second request for a cached word would show up
    // here.
    std::vector<std::string> asked;
    std::map<std::string, std::optional<std::string>> answers;
    bool fails = false;

    // The callback holds a pointer to this object, which must stay in place and outlive the
    // FrenchG2P that was given it.
    FrenchG2P::Fallback callback() {
        return [this](const std::string& word) -> std::optional<std::string> {
            // Recorded before the throw, so a failing request is counted too.
            asked.push_back(word);
            if (fails) {
                throw std::runtime_error("model unavailable");
            }
            auto found = answers.find(word);
            return found == answers.end() ? std::nullopt : found->second;
        };
    }
};

TEST(FrenchPhonology, PhonemizesSentencesWithTheirSpacingElisionAndLiaison) {
    const KokoroAneLexicon lexicon = smallLexicon();
    const auto isEntry = [&](const std::string& word) { return lexicon.lookup(word).has_value(); };
    const auto lookup = [&](const std::string& word) { return FrenchPhonology::lookup(word, lexicon); };
    // "six" and "un" are pronounced though the small lexicon lacks them. An unknown word vanishes
    // together with its space, as in "inconnu le", where the final "le" is stressed because
    // nothing follows it. A comma keeps "tout, le monde" from being read as the fixed phrase
    // "tulmˈɔ̃d".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {" 12 _ 3\t", ""},
        {"Bonjour, le monde !", "bɔ̃ʒˈuʁ, lə mˈɔ̃d !"},
        {"l'homme", "lˈɔm"},
        {"qu' il", "k ˈil"},
        {"Qu’il", "kˈil"},
        {"« le »", "“ lˈə ”"},
        {"tout le monde aimable", "tulmˈɔ̃d ɛmˈabl"},
        {"tout le monde", "tulmˈɔ̃d"},
        {"tout, le monde", "tˈu, lə mˈɔ̃d"},
        {"les amis", "lez amˈi"},
        {"les héros", "le eʁˈo"},
        {"six amis", "sˈiz amˈi"},
        {"neuf ans", "nˈœv ˈɑ̃"},
        {"un ami", "œ̃n amˈi"},
        {"grand homme", "ɡʁˈɑ̃t ˈɔm"},
        {"trop aimable", "tʁˈop ɛmˈabl"},
        {"amis amis", "amˈi amˈi"},
        {"vous ?", "vˈu ?"},
        {"SNCF", "ˌɛsˌɛnsˌeˈɛf"},
        {"inconnu le", "lˈə"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(FrenchPhonology::phonemize(text, isEntry, lookup), expected) << text;
    }
}

TEST(FrenchG2P, AKnownTextNeverCallsTheFallback) {
    RecordingFallback fallback;
    FrenchG2P g2p(smallLexicon(), fallback.callback());
    EXPECT_EQ(g2p.phonemize("Bonjour, le monde !"), "bɔ̃ʒˈuʁ, lə mˈɔ̃d !");
    EXPECT_TRUE(fallback.asked.empty());
}

TEST(FrenchG2P, UnknownAllLetterWordsAreAskedOnceAndMapped) {
    RecordingFallback fallback;
    fallback.answers = {{"poser", "pɔze"}, {"zzz", std::nullopt}, {"pour", "puʁ"}};
    FrenchG2P g2p(smallLexicon(), fallback.callback());
    // The raw answer "pɔze" is mapped to "poze" and then stressed. A word without an answer adds
    // nothing, and "l'homme" is resolved by elision and the lexicon, so it is not asked for.
    EXPECT_EQ(g2p.phonemize("poser zzz l'homme"), "pozˈe lˈɔm");
    // Both words now come from the cache. The missing answer for "zzz" is remembered as well, or
    // it would be asked for again here.
    EXPECT_EQ(g2p.phonemize("zzz poser"), "pozˈe");
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"poser", "zzz"}));
}

TEST(FrenchG2P, AFailingFallbackFailsTheCallButKeepsWhatWasCached) {
    RecordingFallback fallback;
    fallback.answers = {{"poser", "pɔze"}};
    FrenchG2P g2p(smallLexicon(), fallback.callback());
    EXPECT_EQ(g2p.phonemize("poser"), "pozˈe");
    fallback.fails = true;
    // "poser" is answered from the cache and "inconnu" throws, which ends the call before "autre"
    // is reached.
    EXPECT_THROW(g2p.phonemize("le monde poser inconnu autre"), std::runtime_error);
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"poser", "inconnu"}));
    // The fallback would still throw, so this passes only if "poser" is taken from the cache and
    // the failed call left the object usable.
    EXPECT_EQ(g2p.phonemize("le monde poser"), "lə mˈɔ̃d pozˈe");
}

} // namespace
} // namespace sonqua
