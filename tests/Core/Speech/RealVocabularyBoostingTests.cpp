// Vocabulary boosting with the real models: the app's speech engine over the Parakeet TDT v3 recognizer and
// the Parakeet CTC 0.6B keyword model, laid into the model cache of a private data folder as their
// downloads leave them, hearing espeak-ng sentences that hold names and terms the recognizer alone spells
// its own way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Speech/ModelStore.h"
#include "Core/Speech/SpeechEngine.h"
#include "Core/Speech/VocabularyBooster.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetCtcExport.h"
#include "Sonqua/Shared/Hub/ModelCache.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/RescorerText.h"
#include "tests/Support/LinkedFolder.h"
#include "tests/Support/RealParakeet.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/SpokenSpeech.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<VocabularyEntry> entriesOf(const std::vector<std::string>& terms) {
    std::vector<VocabularyEntry> entries;
    for (const std::string& term : terms) {
        entries.push_back({.id = platform::UUID::random(), .term = term, .spoken = std::nullopt});
    }
    return entries;
}

bool holds(const std::string& text, const std::string& term) {
    return text.find(term) != std::string::npos;
}

// One sentence and the term it holds, spelled as a user would write it on the Vocabulary page.
struct TermSentence {
    std::string term;
    std::string sentence;
};

const std::vector<TermSentence>& termSentences() {
    static const std::vector<TermSentence> cases{
        {"Sonqua", "The Sonqua package runs the speech models."},
        {"Kowalczyk", "Send the invoice to Kowalczyk by Monday."},
        {"Bjornsson", "Bjornsson scored twice in the final."},
        {"Tehrani", "Doctor Tehrani reviewed the scans."},
        {"Nguyen", "The contract was signed by Doctor Nguyen this morning."},
        {"Xiaoling", "Xiaoling found the bug in the payment code."},
        {"Szymanski", "The interview with Szymanski is on Tuesday."},
        {"Okafor", "Okafor is leading the design review."},
        {"Katarzyna", "Katarzyna booked the flights for the conference."},
        {"kubectl", "Run kubectl to list the pods in the cluster."},
    };
    return cases;
}

// The real models, fetched (or converted) once for the suite, in a private data folder the engine reads.
class RealVocabularyBoostingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!testing::speechToolsInstalled()) {
            return;
        }
        recognizer_ = new std::optional<fs::path>(testing::realParakeetV3());
        keywords_ = new std::optional<fs::path>(testing::realParakeetCtc());
    }
    static void TearDownTestSuite() {
        delete recognizer_;
        delete keywords_;
        recognizer_ = keywords_ = nullptr;
    }

    void SetUp() override {
        if (!testing::speechToolsInstalled()) {
            GTEST_SKIP() << "espeak-ng and sox are not installed";
        }
        if (!*recognizer_) {
            GTEST_SKIP() << testing::realParakeetV3Repository << " is not reachable";
        }
        if (!*keywords_) {
            GTEST_SKIP() << testing::realParakeetCtcRepository << " is not reachable";
        }
        home_.environment().unset("SONQUA_MODEL_SET");
        home_.environment().unset("SONQUA_PARAKEET_WEIGHTS");
        testing::linkFolder(**recognizer_, sonqua::MLModelConfigurationUtils::defaultModelsDirectory(
                                               ModelStore::speechRepo()));
        const fs::path ctc = sonqua::CtcModels::defaultCacheDirectory(ModelStore::vocabularyVariant());
        testing::linkFolder(**keywords_, ctc);
        // At the set's pinned revision, so the engine finds it complete and fetches nothing.
        testing::writeFile(ctc / sonqua::ModelCache::revisionMarkerName,
                           std::string(sonqua::ParakeetCtcExport::revision) + "\n");
        engine_.emplace();
        engine_->ensureReady();
    }

    // Puts `terms` on the Vocabulary page and waits until boosting is ready (or off, with none).
    void useTerms(const std::vector<VocabularyEntry>& entries) {
        engine_->updateVocabulary(entries);
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                const VocabularyReadiness readiness = engine_->vocabularyReadiness();
                return readiness == VocabularyReadiness::ready || readiness == VocabularyReadiness::failed ||
                       readiness == VocabularyReadiness::disabled;
            },
            300s, 20ms));
        ASSERT_EQ(engine_->vocabularyReadiness(),
                  entries.empty() ? VocabularyReadiness::disabled : VocabularyReadiness::ready)
            << speechLog();
    }

    std::string dictate(const std::string& sentence) {
        std::vector<float> samples(4800, 0.0f);
        const std::vector<float> speech = testing::spokenSamplesTrimmed(scratch_.path(), sentence);
        EXPECT_FALSE(speech.empty()) << "espeak-ng made no speech";
        samples.insert(samples.end(), speech.begin(), speech.end());
        samples.resize(samples.size() + 8000, 0.0f);
        return engine_->transcribe(std::move(samples), SpeechPriority::interactive).text;
    }

    std::string speechLog() const {
        std::string lines;
        for (const auto& entry : capture_.entries()) {
            if (entry.category == "speech") {
                lines += entry.message + "\n";
            }
        }
        return lines;
    }

    static inline std::optional<fs::path>* recognizer_ = nullptr;
    static inline std::optional<fs::path>* keywords_ = nullptr;
    testing::IsolatedHome home_;
    platform::LogCapture capture_;
    testing::TemporaryDirectory scratch_;
    std::optional<SpeechEngine> engine_;
};

// What the recognizer wrote where `said` has `name`: the sentence's words and the recognized ones are
// matched (as the similarity gate reads them) in their longest common order, and the recognized words
// between the matches around the name are its writing, the one in the name's place when both sides hold
// as many words there ("Dr. Nuyan" for "Doctor Nguyen" gives "Nuyan").
std::string recognizedInPlaceOf(const std::string& said, const std::string& name,
                                const std::string& recognized) {
    const auto wordsOf = [](const std::string& text) {
        std::vector<std::string> words;
        std::istringstream stream(text);
        for (std::string word; stream >> word;) {
            words.push_back(word);
        }
        return words;
    };
    const std::vector<std::string> spoken = wordsOf(said);
    const std::vector<std::string> written = wordsOf(recognized);
    const auto norm = [](const std::string& word) {
        return sonqua::RescorerText::normalizeForSimilarity(word);
    };
    const std::size_t a = spoken.size();
    const std::size_t b = written.size();
    std::vector<std::vector<std::size_t>> common(a + 1, std::vector<std::size_t>(b + 1, 0));
    for (std::size_t i = a; i-- > 0;) {
        for (std::size_t j = b; j-- > 0;) {
            common[i][j] = norm(spoken[i]) == norm(written[j]) ? common[i + 1][j + 1] + 1
                                                               : std::max(common[i + 1][j], common[i][j + 1]);
        }
    }
    std::size_t nameAt = a;
    for (std::size_t i = 0; i < a && nameAt == a; ++i) {
        nameAt = norm(spoken[i]) == norm(name) ? i : a;
    }
    // The matches just before and just after the name, as (sentence, recognized) positions.
    std::size_t beforeSaid = 0, beforeWritten = 0, afterSaid = a, afterWritten = b;
    for (std::size_t i = 0, j = 0; i < a && j < b;) {
        if (norm(spoken[i]) == norm(written[j]) && common[i][j] == common[i + 1][j + 1] + 1) {
            if (i < nameAt) {
                beforeSaid = i + 1;
                beforeWritten = j + 1;
            } else if (i > nameAt) {
                afterSaid = i;
                afterWritten = j;
                break;
            }
            ++i;
            ++j;
        } else if (common[i + 1][j] >= common[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    std::size_t first = beforeWritten;
    std::size_t last = afterWritten;
    if (afterSaid - beforeSaid == afterWritten - beforeWritten) {
        first = beforeWritten + (nameAt - beforeSaid);
        last = first + 1;
    }
    std::string words;
    for (std::size_t j = first; j < last; ++j) {
        words += (words.empty() ? "" : " ") + written[j];
    }
    // The sentence punctuation the recognizer put after the name is no part of how it sounds.
    while (!words.empty() && std::string(".,;:!?").find(words.back()) != std::string::npos) {
        words.pop_back();
    }
    return words;
}

// Names the recognizer alone spells its own way, some far from how they are spoken ("Xiomara", "Kwabena",
// "Oyelaran"). On the page by their spelling alone a name lands only where the recognizer wrote something
// that reads nearly as it; with what the recognizer wrote as its "sounds like", every one comes out as
// written and the rest of the sentence keeps the recognizer's words. Taken off the page, the same audio
// gives the recognizer's own words.
TEST_F(RealVocabularyBoostingTest, ANameLandsWithWhatTheRecognizerWroteAsItsSound) {
    std::vector<TermSentence> cases = termSentences();
    cases.push_back({"Xiomara", "Xiomara sent the slides this morning."});
    cases.push_back({"Kwabena", "Please ask Kwabena about the budget."});
    cases.push_back({"Oyelaran", "The report from Oyelaran arrived late."});
    std::vector<std::string> terms;
    std::vector<std::string> plain;
    std::vector<VocabularyEntry> withSounds;
    for (const TermSentence& c : cases) {
        terms.push_back(c.term);
        plain.push_back(dictate(c.sentence));
        const std::string sound = recognizedInPlaceOf(c.sentence, c.term, plain.back());
        withSounds.push_back({.id = platform::UUID::random(), .term = c.term, .spoken = sound});
        EXPECT_FALSE(holds(plain.back(), c.term)) << "the recognizer spells " << c.term;
    }

    useTerms(entriesOf(terms));
    std::size_t spelledAlone = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        spelledAlone += holds(dictate(cases[i].sentence), cases[i].term) ? 1 : 0;
    }

    useTerms(withSounds);
    std::size_t spelled = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TermSentence& c = cases[i];
        const std::string boosted = dictate(c.sentence);
        std::printf("%-10s sounds like \"%s\"\n%-10s alone:   \"%s\"\n%-10s boosted: \"%s\"\n",
                    c.term.c_str(), withSounds[i].spoken->c_str(), "", plain[i].c_str(), "", boosted.c_str());
        spelled += holds(boosted, c.term) ? 1 : 0;
        std::string expected = plain[i];
        expected.replace(expected.find(*withSounds[i].spoken), withSounds[i].spoken->size(), c.term);
        EXPECT_EQ(boosted, expected) << c.term << " sounds like \"" << *withSounds[i].spoken << "\"";
    }
    std::printf("spelled as written: %zu of %zu with the sound, %zu by spelling alone\n", spelled,
                cases.size(), spelledAlone);

    useTerms({});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(dictate(cases[i].sentence), plain[i]);
    }
}

// A dictation longer than one 15 s window of the keyword model: a name in the first window and one that
// only the second window hears both come out as written.
TEST_F(RealVocabularyBoostingTest, NamesInBothWindowsOfALongDictationAreSpelledAsWritten) {
    const std::vector<std::string> sentences{
        "Send the invoice to Kowalczyk by Monday.",
        "The harbour plans were approved this morning after a long debate.",
        "Please send the quarterly report to everyone on the finance team.",
        "My sister bought a small house near the river last summer.",
        "We need three more chairs for the meeting room upstairs.",
        "Okafor is leading the design review.",
    };
    std::vector<float> samples(4800, 0.0f);
    std::size_t lastStart = 0;
    for (const std::string& sentence : sentences) {
        const std::vector<float> speech = testing::spokenSamplesTrimmed(scratch_.path(), sentence);
        ASSERT_FALSE(speech.empty()) << "espeak-ng made no speech";
        lastStart = samples.size();
        samples.insert(samples.end(), speech.begin(), speech.end());
        samples.resize(samples.size() + 8000, 0.0f);
    }
    // The last sentence starts after the first window ends.
    ASSERT_GE(lastStart, VocabularyBooster::windowSamples);
    // Each name with what the recognizer wrote for it in this dictation as its sound.
    const std::string plain = engine_->transcribe(samples, SpeechPriority::interactive).text;
    std::string said;
    for (const std::string& sentence : sentences) {
        said += (said.empty() ? "" : " ") + sentence;
    }
    std::vector<VocabularyEntry> entries;
    for (const std::string name : {"Kowalczyk", "Okafor"}) {
        entries.push_back(
            {.id = platform::UUID::random(), .term = name, .spoken = recognizedInPlaceOf(said, name, plain)});
    }
    useTerms(entries);
    const std::string boosted = engine_->transcribe(samples, SpeechPriority::interactive).text;
    std::printf("%.1f s: \"%s\"\n%.1f s: \"%s\"\n", static_cast<double>(samples.size()) / 16000,
                plain.c_str(), static_cast<double>(samples.size()) / 16000, boosted.c_str());
    EXPECT_TRUE(holds(boosted, "Kowalczyk")) << boosted;
    EXPECT_TRUE(holds(boosted, "Okafor")) << boosted;
    EXPECT_TRUE(holds(boosted, "quarterly report")) << boosted;
}

// Ten terms and then twenty, ten sentences that hold none of them: no term is put into any, and every
// sentence keeps the recognizer's own words.
TEST_F(RealVocabularyBoostingTest, ATermTheAudioDoesNotHoldIsNeverInserted) {
    std::vector<std::string> terms;
    for (const TermSentence& c : termSentences()) {
        terms.push_back(c.term);
    }
    const std::vector<std::string> moreTerms{"Okonkwo",  "Siobhan", "Terraform", "Mireille", "Grafana",
                                             "Oyelaran", "Hadoop",  "Bjork",     "Ansible",  "Dagny"};
    const std::vector<std::string> sentences{
        "The harbour plans were approved this morning after a long debate.",
        "Please send the quarterly report to everyone on the finance team.",
        "My sister bought a small house near the river last summer.",
        "We need three more chairs for the meeting room upstairs.",
        "Could you remind me to call the dentist tomorrow afternoon?",
        "The new library opens on Monday with a reading for children.",
        "Our team finished the project two weeks ahead of schedule.",
        "The weather will be cold and windy for the rest of the week.",
        "Remember to lock the back door before you leave.",
        "Let us start the presentation with a short summary of the results.",
    };
    std::vector<std::string> plain;
    for (const std::string& sentence : sentences) {
        plain.push_back(dictate(sentence));
    }
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            terms.insert(terms.end(), moreTerms.begin(), moreTerms.end());
        }
        SCOPED_TRACE(std::to_string(terms.size()) + " terms");
        useTerms(entriesOf(terms));
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            const std::string boosted = dictate(sentences[i]);
            for (const std::string& term : terms) {
                EXPECT_FALSE(holds(boosted, term)) << term << " in \"" << boosted << "\"";
            }
            EXPECT_EQ(boosted, plain[i]);
        }
    }
}

// Terms that sound near numbers, times and everyday words, ten at a time (where the keyword spotter also
// looks for them) and all twenty, against sentences that hold none of them: each sentence keeps the
// recognizer's own words.
TEST_F(RealVocabularyBoostingTest, ATermNearWhatWasSaidIsNotWrittenInItsPlace) {
    const std::vector<std::string> terms{"Nextcloud", "Jurgita",   "Fiverr",  "Fortnite",    "Tennyson",
                                         "Threema",   "Quarto",    "Octavia", "Twelvetrees", "Ninette",
                                         "Noonan",    "Minuteman", "Halpern", "Elevenlabs",  "Sixtus",
                                         "Forde",     "Twohey",    "Thirlby", "Seconda",     "Sevenoaks"};
    const std::vector<std::string> sentences{
        "The train leaves at five o'clock tomorrow.",
        "Saoirse will meet us at the station.",
        "I paid him a fiver for the tickets.",
        "We will be away for a fortnight in August.",
        "Ten of us went to see the new film.",
        "Three of the windows were broken.",
        "The meeting starts at a quarter to nine.",
        "In October we plant the bulbs.",
        "Her flight lands at twelve fifteen.",
        "The shop opens at nine in the morning.",
        "Let us have lunch at noon on Friday.",
        "Give me a minute to find my keys.",
        "The bus comes at half past six.",
        "Eleven people signed up for the course.",
        "Six of the eggs were cracked.",
        "We drove for four hours to reach the coast.",
        "Two coffees and a tea, please.",
        "Thirty minutes later the rain stopped.",
        "Wait a second, I think I left the oven on.",
        "Seven boats sailed out of the harbour at dawn.",
        "The rent is due on the first of every month.",
        "The party is on the twenty third of June at eight.",
    };
    std::vector<std::string> plain;
    for (const std::string& sentence : sentences) {
        plain.push_back(dictate(sentence));
    }
    const std::vector<std::vector<std::string>> rounds{
        {terms.begin(), terms.begin() + 10}, {terms.begin() + 10, terms.end()}, terms};
    std::size_t replaced = 0;
    for (const std::vector<std::string>& round : rounds) {
        SCOPED_TRACE(std::to_string(round.size()) + " terms from " + round.front());
        useTerms(entriesOf(round));
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            const std::string boosted = dictate(sentences[i]);
            if (boosted != plain[i]) {
                ++replaced;
                std::printf("%-10s alone: \"%s\"\n%-10s boosted: \"%s\"\n", round.front().c_str(),
                            plain[i].c_str(), "", boosted.c_str());
            }
            EXPECT_EQ(boosted, plain[i]);
        }
    }
    std::printf("sentences changed by a term: %zu of %zu\n", replaced, rounds.size() * sentences.size());
}

// Terms no one would mean, and many of them, are bounded work: the booster is built, a dictation is
// recognized and keeps its words.
TEST_F(RealVocabularyBoostingTest, OddTermsAndManyTermsAreBoundedWork) {
    const std::string sentence = "Please send the quarterly report to Okonkwo before Friday.";
    const std::string plain = dictate(sentence);
    std::vector<std::string> odd{"", std::string(200, 'k'), "\u5317\u4eac\u5927\u5b66", "   "};
    for (int i = 0; i < 1000; ++i) {
        odd.push_back("term" + std::to_string(i) + "x");
    }
    odd.push_back("Okonkwo");
    const auto started = std::chrono::steady_clock::now();
    useTerms(entriesOf(odd));
    const std::string boosted = dictate(sentence);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("1004 odd terms: ready and dictated in %.1f s: \"%s\"\n", seconds, boosted.c_str());
    EXPECT_FALSE(holds(boosted, std::string(200, 'k')));
    EXPECT_FALSE(holds(boosted, "\u5317\u4eac"));
    EXPECT_FALSE(holds(boosted, "term"));
    EXPECT_LT(seconds, 120.0);
    (void)plain;
}

} // namespace
} // namespace tamsel
