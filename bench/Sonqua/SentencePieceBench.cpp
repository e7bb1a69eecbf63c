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
#include "bench/Sonqua/SentencePieceBenchInput.h"

namespace sonqua {
namespace {

using bench::sentencePieceBenchInput;
using bench::SentencePieceBenchInput;
using bench::sentencePieceBenchWords;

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
