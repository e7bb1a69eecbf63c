/*
 * Checks how English text becomes a phoneme string, word by word, from custom entries, letter
 * names, lexicons and finally a fallback function. The tests share two small lexicons, and
 * phonemizer() builds an instance around them with a chosen punctuation set and custom table.
 * RecordingFallback notes the keys it is given, so a test sees both the result and in what order
 * the fallback was reached. The last tests cover errors thrown by the fallback and the warnings
 * written to the log.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneEnglishPhonemizer.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Log/LogStore.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"

namespace sonqua {
namespace {

using Tokens = std::vector<std::string>;
using Lexicon = KokoroAneEnglishPhonemizer::Lexicon;

// Built once and handed out by reference, so a test that wants other entries changes a copy.
// "silent" has an entry with no phonemes, to show that such a word is still looked up elsewhere.
const Lexicon& lowerLexicon() {
    static const Lexicon lexicon{
        {"cat", {"k", "æ", "t"}},
        {"dog", {"d", "ɔ", "g"}},
        {"boss", {"b", "ɔ", "s"}},
        {"dogs", {"d", "ɔ", "g", "z"}},
        {"toys", {"t", "ɔɪ", "z"}},
        {"don't", {"d", "o", "n", "t"}},
        {"'tis", {"t", "ɪ", "z"}},
        {"hello", {"h", "ə", "l", "o"}},
        {"world", {"w", "ɜ", "l", "d"}},
        {"well-known", {"w", "ɛ", "l", "n", "o", "n"}},
        {"blackbird", {"b", "l", "æ", "k", "b", "ɜ", "d"}},
        {"ai", {"a", "ɪ"}},
        {"us", {"ʌ", "s"}},
        {"silent", {}},
    };
    return lexicon;
}

const Lexicon& caseSensitiveLexicon() {
    static const Lexicon lexicon{
        {"A", {"e", "ɪ"}}, {"I", {"a", "ɪ"}}, {"U", {"j", "u"}},
        {"S", {"ɛ", "s"}}, {"N", {"ɛ", "n"}}, {"US", {"ʌ", "s"}},
    };
    return lexicon;
}

// A fallback that answers from a table and remembers every key it was asked for.
struct RecordingFallback {
    std::map<std::string, Tokens> answers;
    std::vector<std::string> asked;

    // The returned function points back to this object, which has to outlive it. A key without an
    // answer yields nullopt, meaning the word cannot be said.
    KokoroAneEnglishPhonemizer::Fallback function() {
        return [this](const std::string& key) -> std::optional<Tokens> {
            asked.push_back(key);
            const auto found = answers.find(key);
            return found == answers.end() ? std::nullopt : std::optional<Tokens>(found->second);
        };
    }
};

// "-" is not in the default set, which is why free-standing dashes vanish from the output.
KokoroAneEnglishPhonemizer phonemizer(std::set<std::string> punctuation = {",", "!", "'", "."},
                                      std::unordered_map<std::string, std::string> custom = {}) {
    return KokoroAneEnglishPhonemizer(lowerLexicon(), caseSensitiveLexicon(), std::move(custom),
                                      std::move(punctuation));
}

std::string failureOf(const KokoroAneEnglishPhonemizer& phonemizer, const std::string& text) {
    RecordingFallback fallback;
    try {
        phonemizer.phonemize(text, fallback.function());
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::inputProcessingFailed);
        return error.what();
    }
    return {};
}

TEST(KokoroAneEnglishPhonemizerTests, ResolvesEachWordThroughItsChain) {
    struct Case {
        std::string text;
        std::string expected;
        std::vector<std::string> fallbackAsked;
    };
    // A possessive takes its ending from the stem's last sound: kæt adds s, dɔg adds z, bɔs adds
    // ᵻz. A hyphenated word can match whole, joined ("blackbird") or by its parts; for "cat-zork"
    // the fallback has no answer for "zork" and is then asked for "catzork". "AI" and "US" are
    // spelt letter by letter although the lexicons hold them as words.
    const std::vector<Case> cases{
        {"don't", "dont", {}},
        {"don\u2019t", "dont", {}},
        {"dogs' toys", "dɔgz' tɔɪz", {}},
        {"'tis", "tɪz", {}},
        {"'hello", "' həlo", {}},
        {"Hello, world!", "həlo, wɜld!", {}},
        {"...", "...", {}},
        {"hello -- world - cat", "həlo wɜld kæt", {}},
        {"cat's dog's boss's", "kæts dɔgz bɔsᵻz", {}},
        {"zork's", "zɔrks", {"zork's"}},
        {"well-known", "wɛlnon", {}},
        {"Black-Bird", "blækbɜd", {}},
        {"cat-dog", "kæt dɔg", {}},
        {"cat-zork", "kætzork", {"zork", "catzork"}},
        {"AI US", "eɪ aɪ ju ɛs", {}},
        {"NASA", "ɛn eɪ ɛs eɪ", {}},
        {"42", "fɔrti", {"42"}},
        {"silent cat", "kæt", {"silent"}},
    };
    for (const Case& c : cases) {
        // A new fallback for each case keeps keys of earlier cases out of the asked list.
        RecordingFallback fallback;
        fallback.answers = {
            {"zork's", {"z", "ɔ", "r", "k", "s"}}, {"catzork", {"kæt", "zork"}}, {"42", {"fɔrti"}}};
        EXPECT_EQ(phonemizer().phonemize(c.text, fallback.function()), c.expected) << c.text;
        EXPECT_EQ(fallback.asked, c.fallbackAsked) << c.text;
    }
}

TEST(KokoroAneEnglishPhonemizerTests, OnlyAllowedPunctuationSurvives) {
    const KokoroAneEnglishPhonemizer bare = phonemizer({});
    RecordingFallback fallback;
    EXPECT_EQ(bare.phonemize("Hello, world!", fallback.function()), "həlo wɜld");
    EXPECT_EQ(bare.phonemize("dogs' toys", fallback.function()), "dɔgz tɔɪz");
    EXPECT_EQ(bare.phonemize("'hello", fallback.function()), "həlo");
    // The message quotes the trimmed input: " ?! " is reported as '?!'. White space alone gets the
    // separate empty-input text.
    EXPECT_EQ(failureOf(bare, " ?! "),
              "KokoroAne input processing failed: produced no phonemes for input '?!'");
    EXPECT_EQ(failureOf(bare, "  \n "), "KokoroAne input processing failed: (empty input)");
}

TEST(KokoroAneEnglishPhonemizerTests, TheCustomLexiconWinsOverEverything) {
    // "Cat's" finds the custom "cat" despite its capital and still gets its ending, so "kat" gives
    // "kats".
    const KokoroAneEnglishPhonemizer custom = phonemizer({}, {{"AI", "ˈeɪˌaɪ"}, {"cat", "kat"}});
    RecordingFallback fallback;
    EXPECT_EQ(custom.phonemize("AI Cat's cat", fallback.function()), "ˈeɪˌaɪ kats kat");
    EXPECT_TRUE(fallback.asked.empty());
}

TEST(KokoroAneEnglishPhonemizerTests, AFallbackErrorEndsTheCall) {
    const KokoroAneEnglishPhonemizer phonemes = phonemizer();
    const auto failing = [](const std::string& key) -> std::optional<Tokens> {
        throw std::runtime_error("model failed on " + key);
    };
    try {
        // "cat" resolves before "zork" is reached, yet no partial result comes back: the error
        // leaves the call with its own type and text.
        phonemes.phonemize("cat zork", failing);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "model failed on zork");
    }
}

TEST(KokoroAneEnglishPhonemizerTests, WordsTheFallbackCannotSayAndUnspellableOverridesAreLogged) {
    // The store is shared by the whole process. Debug level keeps warnings from being filtered
    // out, and the saved settings go back once the entries have been read.
    const platform::LogStore::Configuration saved = platform::LogStore::shared().configuration();
    auto configuration = saved;
    configuration.minimumType = platform::LogType::debug;
    configuration.writesFile = false;
    platform::LogStore::shared().setConfiguration(configuration);
    platform::LogCapture capture;

    // Without the letter "I" the override cannot be spelt, and the lexicon's word entry serves.
    Lexicon letters = caseSensitiveLexicon();
    letters.erase("I");
    const KokoroAneEnglishPhonemizer phonemes(lowerLexicon(), letters, {}, {});
    RecordingFallback fallback;
    // "AI" takes "ai" from the lower-case lexicon, a and ɪ; "Zork" gets no answer and leaves
    // neither phonemes nor a space behind.
    EXPECT_EQ(phonemes.phonemize("AI Zork", fallback.function()), "aɪ");
    const auto failing = [](const std::string&) -> std::optional<Tokens> {
        throw std::runtime_error("no model");
    };
    EXPECT_THROW(phonemes.phonemize("zork", failing), std::runtime_error);

    std::vector<std::string> warnings;
    for (const platform::LogEntry& entry : capture.entries()) {
        if (entry.category == "KokoroAneEnglishPhonemizer") {
            warnings.push_back(entry.message);
        }
    }
    platform::LogStore::shared().setConfiguration(saved);
    // The input "Zork" is logged as its lower-cased key, and a throwing fallback is logged before
    // its error goes on to the caller.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "Letter-name override 'AI' unspellable (missing per-letter lexicon entries); falling back "
                  "to the bundled pronunciation",
                  "G2P returned nil for word 'zork' \u2014 skipping",
                  "G2P failed on word 'zork': no model",
              }));
}

} // namespace
} // namespace sonqua
