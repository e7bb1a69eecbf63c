// A long run of one character through the PocketTTS SentencePiece tokenizer, beside libsentencepiece
// encoding the same run with the same model. The model holds the character, its pair and one piece of
// 100,000 of it: every position starts a prefix of that piece, so a search that follows the pieces
// from each position walks up to the whole run. The argument is the run's length in characters.
#include <benchmark/benchmark.h>
#include <sentencepiece_processor.h>

#include <string>
#include <vector>

#include "Sonqua/Shared/SentencePiece/SentencePieceTokenizer.h"
#include "tests/Support/SentencePieceModelWriter.h"

namespace sonqua {
namespace {

using tamsel::testing::SentencePieceModelPiece;
using tamsel::testing::SentencePieceType;

const std::string& longPieceModel() {
    static const std::string model = tamsel::testing::sentencePieceModel(
        {
            {"<unk>", 0, SentencePieceType::unknown},
            {"\u2581", -1},
            {"a", -1},
            {std::string(100000, 'a'), -1},
            {"aa", -1.5},
        },
        false);
    return model;
}

void BM_PocketTtsSentencePieceLongRun(benchmark::State& state) {
    const SentencePieceTokenizer tokenizer(longPieceModel());
    const std::string run(static_cast<std::size_t>(state.range(0)), 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(tokenizer.encode(run));
    }
}
BENCHMARK(BM_PocketTtsSentencePieceLongRun)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_LibSentencePieceLongRun(benchmark::State& state) {
    sentencepiece::SentencePieceProcessor processor;
    if (!processor.LoadFromSerializedProto(longPieceModel()).ok()) {
        state.SkipWithError("libsentencepiece refused the model");
        return;
    }
    const std::string run(static_cast<std::size_t>(state.range(0)), 'a');
    std::vector<int> ids;
    for (auto _ : state) {
        processor.Encode(run, &ids).IgnoreError();
        benchmark::DoNotOptimize(ids);
    }
}
BENCHMARK(BM_LibSentencePieceLongRun)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
