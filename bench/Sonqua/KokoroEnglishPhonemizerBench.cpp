// The Kokoro English phonemizer over a 10,000-word text whose words all stand in a generated
// 100,000-entry lexicon, so the fallback costs nothing and the figure is the phonemizer's own work
// (splitting, keys, lookups, joining); beside espeak-ng turning the same text into IPA phonemes with
// its own rules and dictionary (espeak_TextToPhonemes), in the same run. Both report words/s.
#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include <espeak-ng/speak_lib.h>

#include "Sonqua/TTS/Kokoro/KokoroAneEnglishPhonemizer.h"

namespace sonqua {
namespace {

constexpr int lexiconSize = 100000;
constexpr int textWords = 10000;

struct GeneratedLexicon {
    std::vector<std::string> words;
    KokoroAneEnglishPhonemizer::Lexicon lexicon;
};

// Pronounceable made-up words of two to four syllables, each with a short phoneme list.
const GeneratedLexicon& generatedLexicon() {
    static const GeneratedLexicon generated = [] {
        const std::vector<std::string> onsets{"b", "d", "f", "g", "k", "l",  "m", "n",
                                              "p", "r", "s", "t", "v", "st", "tr"};
        const std::vector<std::string> vowels{"a", "e", "i", "o", "u", "ai", "ee", "oo"};
        const std::vector<std::string> phonemes{"b", "d", "f", "ɡ", "k", "l", "m", "n",  "p", "ɹ", "s",
                                                "t", "v", "æ", "ɛ", "ɪ", "ɑ", "ʌ", "eɪ", "i", "u", "ə"};
        std::mt19937 random(85);
        std::uniform_int_distribution<std::size_t> onset(0, onsets.size() - 1);
        std::uniform_int_distribution<std::size_t> vowel(0, vowels.size() - 1);
        std::uniform_int_distribution<std::size_t> phoneme(0, phonemes.size() - 1);
        std::uniform_int_distribution<int> syllables(2, 4);
        GeneratedLexicon result;
        result.lexicon.reserve(lexiconSize);
        while (static_cast<int>(result.words.size()) < lexiconSize) {
            std::string word;
            std::vector<std::string> tokens;
            for (int syllable = syllables(random); syllable > 0; --syllable) {
                word += onsets[onset(random)] + vowels[vowel(random)];
                tokens.push_back(phonemes[phoneme(random)]);
                tokens.push_back(phonemes[phoneme(random)]);
            }
            if (result.lexicon.emplace(word, std::move(tokens)).second) {
                result.words.push_back(std::move(word));
            }
        }
        return result;
    }();
    return generated;
}

// Lexicon words with a comma or a full stop now and then, some capitalised as sentences begin.
const std::string& lexiconWordsText() {
    static const std::string text = [] {
        const GeneratedLexicon& lexicon = generatedLexicon();
        std::mt19937 random(8585);
        std::uniform_int_distribution<std::size_t> pick(0, lexicon.words.size() - 1);
        std::string generated;
        for (int index = 0; index < textWords; ++index) {
            std::string word = lexicon.words[pick(random)];
            if (index % 12 == 0) {
                word[0] = static_cast<char>(word[0] - 'a' + 'A');
            }
            generated += word;
            generated += index % 12 == 11 ? ". " : index % 5 == 4 ? ", " : " ";
        }
        return generated;
    }();
    return text;
}

void BM_KokoroAneEnglishPhonemizer_Phonemize(benchmark::State& state) {
    const GeneratedLexicon& lexicon = generatedLexicon();
    const KokoroAneEnglishPhonemizer phonemizer(lexicon.lexicon, {}, {}, {",", "."});
    const KokoroAneEnglishPhonemizer::Fallback noFallback = [](const std::string&) {
        return std::optional<std::vector<std::string>>();
    };
    const std::string& text = lexiconWordsText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(phonemizer.phonemize(text, noFallback));
    }
    state.counters["words"] = benchmark::Counter(textWords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_KokoroAneEnglishPhonemizer_Phonemize)->Unit(benchmark::kMillisecond);

void BM_EspeakNg_TextToPhonemesIpa(benchmark::State& state) {
    static const bool ready = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) > 0 &&
                              espeak_SetVoiceByName("en-us") == EE_OK;
    if (!ready) {
        state.SkipWithError("espeak-ng could not start (is espeak-ng-data installed?)");
        return;
    }
    const std::string& text = lexiconWordsText();
    for (auto _ : state) {
        std::size_t phonemeBytes = 0;
        const void* position = text.c_str();
        while (position != nullptr) {
            const char* phonemes = espeak_TextToPhonemes(&position, espeakCHARS_UTF8, espeakPHONEMES_IPA);
            phonemeBytes += phonemes != nullptr ? std::char_traits<char>::length(phonemes) : 0;
        }
        benchmark::DoNotOptimize(phonemeBytes);
    }
    state.counters["words"] = benchmark::Counter(textWords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EspeakNg_TextToPhonemesIpa)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
