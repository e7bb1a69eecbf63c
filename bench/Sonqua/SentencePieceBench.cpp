// Encoding a 10,000-word text with the PocketTTS SentencePiece tokenizer, beside libsentencepiece
// encoding the same text with the same model. The model is a unigram vocabulary of 4001 pieces like
// a language pack's: unknown and control pieces, the 256 byte pieces and the most frequent substrings
// of a generated word list, scored by their log frequency. Some words hold a character no piece
// covers, so byte fallback runs too. The counter gives the time per 1,000 words.
#include <benchmark/benchmark.h>
#include <sentencepiece_processor.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Sonqua/Shared/SentencePiece/SentencePieceTokenizer.h"
#include "tests/Support/SentencePieceModelWriter.h"

namespace sonqua {
namespace {

using tamsel::testing::SentencePieceModelPiece;
using tamsel::testing::SentencePieceType;

constexpr int sentencePieceBenchWords = 10000;
constexpr std::size_t sentencePieceBenchVocabulary = 4001;

std::string benchWord(std::mt19937& random) {
    static const std::vector<std::string> syllables{"ka", "ri", "to", "en",  "sa", "mo", "lu",
                                                    "de", "an", "pe", "ish", "or", "ne", "vi",
                                                    "st", "ar", "el", "qu",  "on", "ty"};
    std::uniform_int_distribution<int> count(1, 4);
    std::uniform_int_distribution<std::size_t> syllable(0, syllables.size() - 1);
    std::string word;
    for (int index = count(random); index > 0; --index) {
        word += syllables[syllable(random)];
    }
    return word;
}

struct SentencePieceBenchInput {
    std::string model;
    std::string text;
};

const SentencePieceBenchInput& sentencePieceBenchInput() {
    static const SentencePieceBenchInput input = [] {
        std::mt19937 random(92);
        std::map<std::string, int> frequencies;
        for (int index = 0; index < 20000; ++index) {
            const std::string word = "\u2581" + benchWord(random);
            // Substrings of up to 6 bytes, the marker counted as one scalar of 3.
            for (std::size_t start = 0; start < word.size(); ++start) {
                if (start > 0 && start < 3) {
                    continue;
                }
                for (std::size_t length = 1; start + length <= word.size() && length <= 8; ++length) {
                    if (start == 0 && length < 3) {
                        continue;
                    }
                    ++frequencies[word.substr(start, length)];
                }
            }
        }
        std::vector<std::pair<int, std::string>> ranked;
        for (const auto& [text, frequency] : frequencies) {
            ranked.emplace_back(frequency, text);
        }
        std::sort(ranked.rbegin(), ranked.rend());

        std::vector<SentencePieceModelPiece> pieces{{"<unk>", 0, SentencePieceType::unknown},
                                                    {"<s>", 0, SentencePieceType::control},
                                                    {"</s>", 0, SentencePieceType::control}};
        const std::vector<SentencePieceModelPiece> bytes = tamsel::testing::sentencePieceBytePieces();
        pieces.insert(pieces.end(), bytes.begin(), bytes.end());
        double total = 0;
        for (const auto& [frequency, text] : ranked) {
            total += frequency;
        }
        for (const auto& [frequency, text] : ranked) {
            if (pieces.size() == sentencePieceBenchVocabulary) {
                break;
            }
            pieces.push_back({text, static_cast<float>(std::log(frequency / total))});
        }

        SentencePieceBenchInput made;
        made.model = tamsel::testing::sentencePieceModel(pieces, true);
        std::uniform_int_distribution<int> accent(0, 49);
        for (int index = 0; index < sentencePieceBenchWords; ++index) {
            made.text += (index == 0 ? "" : " ") + benchWord(random);
            if (accent(random) == 0) {
                made.text += "\u00E9";
            }
        }
        return made;
    }();
    return input;
}

void setPerThousandWords(benchmark::State& state) {
    state.counters["per_1000_words"] =
        benchmark::Counter(sentencePieceBenchWords / 1000.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PocketTtsSentencePieceEncode(benchmark::State& state) {
    const SentencePieceBenchInput& input = sentencePieceBenchInput();
    const SentencePieceTokenizer tokenizer(input.model);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tokenizer.encode(input.text));
    }
    setPerThousandWords(state);
}
BENCHMARK(BM_PocketTtsSentencePieceEncode)->Unit(benchmark::kMillisecond);

void BM_LibSentencePieceEncode(benchmark::State& state) {
    const SentencePieceBenchInput& input = sentencePieceBenchInput();
    sentencepiece::SentencePieceProcessor processor;
    if (!processor.LoadFromSerializedProto(input.model).ok()) {
        state.SkipWithError("libsentencepiece refused the model");
        return;
    }
    std::vector<int> ids;
    for (auto _ : state) {
        processor.Encode(input.text, &ids).IgnoreError();
        benchmark::DoNotOptimize(ids);
    }
    setPerThousandWords(state);
}
BENCHMARK(BM_LibSentencePieceEncode)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
