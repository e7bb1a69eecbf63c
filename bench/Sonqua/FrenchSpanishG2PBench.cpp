// The French and Spanish front ends over 20,000 words of generated text with a lexicon of 3,000 words
// (the French fallback model answers at once), beside espeak-ng turning the same text into IPA phonemes
// with its own French and Spanish rules (espeak_TextToPhonemes), in the same run. All report words/s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <espeak-ng/speak_lib.h>

#include "Sonqua/G2P/French/FrenchG2P.h"
#include "Sonqua/G2P/Spanish/SpanishG2P.h"
#include "Sonqua/Shared/Numerics/SplitMix64.h"

namespace sonqua {
namespace {

// Builds a French-like and a Spanish-like text from fixed seeds and times how fast each front end,
// and espeak-ng, turns its text into phonemes. generate() makes the lexicon first and then draws
// the text from it, so about seven words in eight are lexicon hits. french() and spanish() keep
// their result in a function-local static, so a front end and espeak-ng read the very same string.
constexpr int romanceLexiconSize = 3000;
constexpr int romanceTextWords = 20000;

struct GeneratedRomanceText {
    KokoroAneLexicon lexicon;
    std::string text;
};

// Words of two or three consonant-vowel syllables; most of the text comes from the lexicon, one word in
// eight does not, and a comma or full stop follows one word in ten.
GeneratedRomanceText generate(const std::vector<std::string>& onsets, const std::vector<std::string>& vowels,
                              std::uint64_t seed) {
    SplitMix64 random(seed);
    const auto pick = [&](const std::vector<std::string>& from) { return from[random.next() % from.size()]; };
    const auto makeWord = [&] {
        std::string word;
        const int syllables = 2 + static_cast<int>(random.next() % 2);
        for (int i = 0; i < syllables; ++i) {
            word += pick(onsets) + pick(vowels);
        }
        return word;
    };
    std::vector<std::string> known;
    KokoroAneLexicon::Pronunciations lower;
    // Ends only because the syllables can spell enough distinct words: 12 onsets by 7 vowels give
    // 84 syllables, hence 7,056 two-syllable words alone. A larger lexicon or shorter lists must
    // keep that margin.
    while (static_cast<int>(known.size()) < romanceLexiconSize) {
        std::string word = makeWord();
        // emplace refuses a word already present, so known holds each key once and the text can
        // draw from it by index.
        if (lower.emplace(word, "ˈ" + word).second) {
            known.push_back(word);
        }
    }
    std::string text;
    for (int i = 0; i < romanceTextWords; ++i) {
        // A fresh word may by chance equal a lexicon word, so slightly fewer than one in eight
        // miss the lexicon.
        text += random.next() % 8 == 0 ? makeWord() : known[random.next() % known.size()];
        const auto mark = random.next() % 20;
        text += mark == 0 ? ", " : mark == 1 ? ". " : " ";
    }
    return {KokoroAneLexicon(std::move(lower), {}, {}), std::move(text)};
}

const GeneratedRomanceText& french() {
    static const GeneratedRomanceText language =
        generate({"b", "d", "f", "l", "m", "n", "p", "r", "s", "t", "ch", "v"},
                 {"a", "e", "i", "o", "ou", "é", "on"}, 1);
    return language;
}

const GeneratedRomanceText& spanish() {
    static const GeneratedRomanceText language =
        generate({"b", "d", "g", "l", "m", "n", "p", "r", "s", "t", "ch", "c"},
                 {"a", "e", "i", "o", "u", "ia", "ue"}, 2);
    return language;
}

void BM_FrenchG2P_Phonemize(benchmark::State& state) {
    FrenchG2P g2p(french().lexicon, [](const std::string& word) { return std::optional<std::string>(word); });
    for (auto _ : state) {
        benchmark::DoNotOptimize(g2p.phonemize(french().text));
    }
    // The counter is multiplied by the iterations and divided by the time: 10 iterations in 0.5 s
    // show as 400,000 words/s.
    state.counters["words"] =
        benchmark::Counter(romanceTextWords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FrenchG2P_Phonemize)->Unit(benchmark::kMillisecond);

void BM_SpanishG2P_Phonemize(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(SpanishG2P::phonemize(spanish().text, spanish().lexicon));
    }
    state.counters["words"] =
        benchmark::Counter(romanceTextWords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SpanishG2P_Phonemize)->Unit(benchmark::kMillisecond);

void espeakRomanceTextToPhonemes(benchmark::State& state, const char* voice, const std::string& text) {
    // espeak-ng's state is global to the process, so it is started once for both languages, and a
    // failed start is remembered rather than retried. Success returns the sample rate, hence the
    // test for a positive number.
    static const bool started = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) > 0;
    // The voice is set on every call because the other language's benchmark may have left its own
    // selected.
    if (!started || espeak_SetVoiceByName(voice) != EE_OK) {
        state.SkipWithError("espeak-ng could not start (is espeak-ng-data installed?)");
        return;
    }
    for (auto _ : state) {
        std::size_t phonemeBytes = 0;
        const void* position = text.c_str();
        // Each call translates one clause and moves position past it; position becomes null at the
        // end of the text, which ends the loop.
        while (position != nullptr) {
            const char* phonemes = espeak_TextToPhonemes(&position, espeakCHARS_UTF8, espeakPHONEMES_IPA);
            phonemeBytes += phonemes != nullptr ? std::char_traits<char>::length(phonemes) : 0;
        }
        benchmark::DoNotOptimize(phonemeBytes);
    }
    state.counters["words"] =
        benchmark::Counter(romanceTextWords, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EspeakNg_FrenchTextToPhonemesIpa(benchmark::State& state) {
    espeakRomanceTextToPhonemes(state, "fr", french().text);
}
BENCHMARK(BM_EspeakNg_FrenchTextToPhonemesIpa)->Unit(benchmark::kMillisecond);

void BM_EspeakNg_SpanishTextToPhonemesIpa(benchmark::State& state) {
    espeakRomanceTextToPhonemes(state, "es", spanish().text);
}
BENCHMARK(BM_EspeakNg_SpanishTextToPhonemesIpa)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
