#include "Sonqua/TTS/StyleTTS2Phonemizer.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/TTS/StyleTTS2Error.h"

namespace sonqua {
namespace {

using Lexicon = StyleTTS2Phonemizer::Lexicon;

// A small Misaki-style lexicon: letter names under one-letter keys, words under lower-case keys, the
// diphthong shorthand capitals inside the readings.
Lexicon letterNames() {
    return {{"A", {"ˈA"}},      {"I", {"ˈI"}},      {"U", {"j", "ˈu"}}, {"S", {"ˈɛ", "s"}},
            {"N", {"ˈɛ", "n"}}, {"T", {"t", "ˈi"}}, {"B", {"b", "ˈi"}}, {"C", {"s", "ˈi"}},
            {"D", {"d", "ˈi"}}, {"E", {"ˈi"}},      {"F", {"ˈɛ", "f"}}};
}
Lexicon words() {
    return {{"hello", {"h", "ə", "l", "ˈO"}},
            {"us", {"ʌ", "s"}},
            {"ai", {"ˈA"}},
            {"nato", {"n", "ˈA", "t", "O"}},
            {"cat", {"k", "ˈæ", "t"}}};
}

class StyleTTS2PhonemizerTest : public ::testing::Test {
protected:
    StyleTTS2PhonemizerTest() { AppLogger::setMirrorsToConsole(false); }
    ~StyleTTS2PhonemizerTest() override { AppLogger::setMirrorsToConsole(savedMirrors_); }

    // A fallback that answers from `answers` (nothing for other words) and records what it was asked.
    StyleTTS2Phonemizer phonemizer(std::map<std::string, std::vector<std::string>> answers = {},
                                   Lexicon lexicon = words(), Lexicon caseSensitive = letterNames()) {
        return StyleTTS2Phonemizer(
            std::move(lexicon), std::move(caseSensitive),
            [this, answers](const std::string& word) -> std::optional<std::vector<std::string>> {
                asked_.push_back(word);
                if (word == "Boom") {
                    throw std::runtime_error("model exploded");
                }
                const auto found = answers.find(word);
                if (found == answers.end()) {
                    return std::nullopt;
                }
                return found->second;
            });
    }

    std::vector<std::string> asked_;
    platform::LogCapture capture_;
    bool savedMirrors_ = AppLogger::mirrorsToConsole();
};

TEST_F(StyleTTS2PhonemizerTest, ReadsWordsFromTheLexiconThenTheFallbackThenAsLetters) {
    const StyleTTS2Phonemizer front = phonemizer({{"Owl", {"ˈW", "l"}}});
    struct Case {
        std::string text;
        std::string phonemes;
    };
    const std::vector<Case> cases{
        // A capitalised word is found through the lower-case map; shorthand is expanded; punctuation
        // stands apart.
        {"Hello, cat.", "həlˈoʊ , kˈæt ."},
        // Overrides are spelt before any lookup, though the lexicon knows "us" and "ai".
        {"US AI", "jˈu ˈɛs ˈeɪ ˈaɪ"},
        // Four capitals: read from the lexicon when listed, spelt when not; six never spelt, and passed on
        // as written (no shorthand expansion in graphemes).
        {"NATO", "nˈeɪtoʊ"},
        {"BEAD", "bˈi ˈi ˈeɪ dˈi"},
        {"ABCDEF.", "ABCDEF ."},
        // The fallback's answer has its shorthand expanded.
        {"Owl", "ˈaʊl"},
        {" \n\t ", ""},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(front.phonemize(item.text), item.phonemes) << item.text;
    }
    EXPECT_EQ(asked_, (std::vector<std::string>{"ABCDEF", "Owl"}));
}

TEST_F(StyleTTS2PhonemizerTest, OverridesWithoutLetterEntriesGoToTheLexicon) {
    const StyleTTS2Phonemizer front = phonemizer({}, words(), {});
    EXPECT_EQ(front.phonemize("US"), "ʌs");
    EXPECT_TRUE(asked_.empty());
}

TEST_F(StyleTTS2PhonemizerTest, FailsOnlyWhenNothingResolves) {
    const StyleTTS2Phonemizer front = phonemizer();
    try {
        front.phonemize("  zorblax quuxifier frobnicating widgetry galore");
        FAIL() << "no error";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::phonemizationFailed);
        EXPECT_EQ(error.description(), "StyleTTS2 phonemization failed: no words resolved by lexicon or G2P "
                                       "(input='  zorblax quuxifier frobnicating widgetr')");
    }
    // A fallback error is logged and absorbed; punctuation alone resolves.
    EXPECT_EQ(front.phonemize("Boom!"), "Boom !");
    bool logged = false;
    for (const std::string& message : capture_.messages()) {
        logged = logged || message == "G2P failed for 'Boom': model exploded; passing graphemes";
    }
    EXPECT_TRUE(logged);
}

TEST_F(StyleTTS2PhonemizerTest, EncodesWithThePadFirst) {
    EXPECT_EQ(phonemizer().encode("cat"), (std::vector<std::int32_t>{0, 53, 156, 72, 62}));
    EXPECT_EQ(StyleTTS2Phonemizer::expandMisakiShorthand("AIOWYx"), "eɪaɪoʊaʊɔɪx");
}

} // namespace
} // namespace sonqua
