// The Mandarin front end over 5,000 generated characters (sentences of Hanzi between "，" and "。")
// against a generated dictionary: 2,000 Hanzi of one to three readings and 3,000 phrases of two to four
// of them. It runs once without and once with jieba tables (generated emissions for every Hanzi), and
// no g2pW model, so every polyphone takes the dictionary's first reading. Beside it, espeak-ng's
// Mandarin voice turns the same text into IPA phonemes (espeak_TextToPhonemes), in the same run; all
// three report characters/s. The outputs differ in kind: bopomofo tokens against IPA.
#include <benchmark/benchmark.h>

#include <espeak-ng/speak_lib.h>

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/Utf8.h"
#include "Sonqua/G2P/Mandarin/MandarinG2P.h"
#include "Sonqua/G2P/Mandarin/MandarinJiebaHmm.h"
#include "Sonqua/G2P/Mandarin/MandarinPinyinDict.h"

namespace sonqua {
namespace {

constexpr std::size_t mandarinBenchChars = 5000;
constexpr char32_t firstBenchHanzi = 0x4E00;
constexpr std::size_t benchHanziCount = 2000;

const std::vector<std::string> benchReadings{
    "mā",   "má",   "mǎ",   "mà",    "hǎo",  "nǐ",   "xíng", "háng", "zhōng", "guó",   "rén",
    "shì",  "bù",   "yī",   "de",    "le",   "wǒ",   "tā",   "men",  "shuō",  "kàn",   "lái",
    "qù",   "duō",  "shǎo", "dà",    "xiǎo", "tiān", "nián", "yuè",  "rì",    "shí",   "jiān",
    "diàn", "nǎo",  "xué",  "shēng", "lǎo",  "shī",  "péng", "yǒu",  "jiā",   "huā",   "ér",
    "jūn",  "quán", "lǜ",   "guì",   "lún",  "liú",  "wēng", "yǔ",   "zǐ",    "chuāng"};

std::string benchHanzi(std::size_t index) {
    std::string character;
    platform::appendUtf8(character, firstBenchHanzi + static_cast<char32_t>(index));
    return character;
}

struct MandarinBenchInput {
    std::string text;
    MandarinG2P dictOnly;
    MandarinG2P withJieba;
};

MandarinPinyinDict generatedMandarinDict(std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> reading(0, benchReadings.size() - 1);
    std::uniform_int_distribution<std::size_t> hanzi(0, benchHanziCount - 1);
    std::uniform_int_distribution<int> readingCount(1, 3);
    std::uniform_int_distribution<int> phraseLength(2, 4);
    MandarinPinyinDict::Singles singles;
    for (std::size_t i = 0; i < benchHanziCount; ++i) {
        std::vector<std::string>& readings = singles[firstBenchHanzi + static_cast<char32_t>(i)];
        // Two in three are monophones.
        const int count = readingCount(random) == 1 ? readingCount(random) : 1;
        for (int r = 0; r < count; ++r) {
            readings.push_back(benchReadings[reading(random)]);
        }
    }
    MandarinPinyinDict::Phrases phrases;
    while (phrases.size() < 3000) {
        std::string word;
        std::vector<std::string> readings;
        for (int c = phraseLength(random); c > 0; --c) {
            word += benchHanzi(hanzi(random));
            readings.push_back(benchReadings[reading(random)]);
        }
        phrases.emplace(std::move(word), std::move(readings));
    }
    return MandarinPinyinDict(std::move(phrases), std::move(singles));
}

MandarinJiebaHmm generatedJiebaHmm(std::mt19937& random) {
    std::uniform_real_distribution<double> logProbability(-12.0, -4.0);
    std::unordered_map<std::string, std::vector<double>> emit;
    for (std::size_t i = 0; i < benchHanziCount; ++i) {
        emit[benchHanzi(i)] = {logProbability(random), logProbability(random), logProbability(random),
                               logProbability(random)};
    }
    const double never = -3.14e100;
    return MandarinJiebaHmm(MandarinJiebaHmmTables({-0.26, never, never, -1.47},
                                                   {{never, -0.92, -0.51, never},
                                                    {never, -1.26, -0.33, never},
                                                    {-0.59, never, never, -0.81},
                                                    {-0.72, never, never, -0.67}},
                                                   emit));
}

const MandarinBenchInput& mandarinBenchInput() {
    static const MandarinBenchInput input = [] {
        std::mt19937 random(20261217);
        MandarinPinyinDict dict = generatedMandarinDict(random);
        MandarinJiebaHmm jieba = generatedJiebaHmm(random);
        std::uniform_int_distribution<std::size_t> hanzi(0, benchHanziCount - 1);
        std::uniform_int_distribution<int> sentence(4, 40);
        std::string text;
        std::size_t chars = 0;
        while (chars < mandarinBenchChars) {
            for (int c = sentence(random); c > 0 && chars < mandarinBenchChars - 1; --c, ++chars) {
                text += benchHanzi(hanzi(random));
            }
            text += chars % 3 == 0 ? "。" : "，";
            ++chars;
        }
        return MandarinBenchInput{text, MandarinG2P(dict, std::nullopt, nullptr),
                                  MandarinG2P(dict, std::move(jieba), nullptr)};
    }();
    return input;
}

void reportMandarinChars(benchmark::State& state) {
    state.counters["chars"] = benchmark::Counter(static_cast<double>(mandarinBenchChars),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MandarinG2P_Phonemize_DictOnly(benchmark::State& state) {
    const MandarinBenchInput& input = mandarinBenchInput();
    std::string phonemes;
    for (auto _ : state) {
        phonemes = input.dictOnly.phonemize(input.text);
        benchmark::DoNotOptimize(phonemes);
    }
    reportMandarinChars(state);
    state.counters["phoneme_bytes"] = static_cast<double>(phonemes.size());
}
BENCHMARK(BM_MandarinG2P_Phonemize_DictOnly)->Unit(benchmark::kMillisecond);

void BM_MandarinG2P_Phonemize_WithJieba(benchmark::State& state) {
    const MandarinBenchInput& input = mandarinBenchInput();
    for (auto _ : state) {
        benchmark::DoNotOptimize(input.withJieba.phonemize(input.text));
    }
    reportMandarinChars(state);
}
BENCHMARK(BM_MandarinG2P_Phonemize_WithJieba)->Unit(benchmark::kMillisecond);

void BM_EspeakNg_MandarinTextToPhonemesIpa(benchmark::State& state) {
    static const bool initialized = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) > 0;
    // The voice is chosen for this run and the English one given back, since the library has one
    // voice for the whole process and other benchmarks use it.
    if (!initialized || espeak_SetVoiceByName("cmn") != EE_OK) {
        state.SkipWithError("espeak-ng's Mandarin voice could not start (is espeak-ng-data installed?)");
        return;
    }
    const std::string& text = mandarinBenchInput().text;
    std::size_t phonemeBytes = 0;
    for (auto _ : state) {
        phonemeBytes = 0;
        const void* position = text.c_str();
        while (position != nullptr) {
            const char* phonemes = espeak_TextToPhonemes(&position, espeakCHARS_UTF8, espeakPHONEMES_IPA);
            phonemeBytes += phonemes != nullptr ? std::char_traits<char>::length(phonemes) : 0;
        }
        benchmark::DoNotOptimize(phonemeBytes);
    }
    espeak_SetVoiceByName("en-us");
    reportMandarinChars(state);
    // Shows that the voice spoke the text rather than skipping it.
    state.counters["ipa_bytes"] = static_cast<double>(phonemeBytes);
}
BENCHMARK(BM_EspeakNg_MandarinTextToPhonemesIpa)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
