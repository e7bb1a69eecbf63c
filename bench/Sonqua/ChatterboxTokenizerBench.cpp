// One unbroken word through the two Chatterbox tokenizers, and through the byte-pair merge they share
// beside the plain merge that scans every pair again after each merge (tests/Support). The word repeats
// a short stem the test tokenizer files merge ("hell" for the multilingual engine, "hello" for Nano),
// so that most of its symbols merge and the plain scan runs once per merge. The argument is the word's
// length in characters.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Sonqua/Shared/BPE/BpeMergeRanks.h"
#include "Sonqua/Shared/BPE/Gpt2ByteTable.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoTokenizer.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxTokenizer.h"
#include "tests/Support/ChatterboxAssetFiles.h"
#include "tests/Support/RescanningBpeMerge.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

std::string repeatedWord(std::string_view stem, std::size_t length) {
    std::string word;
    word.reserve(length + stem.size());
    while (word.size() < length) {
        word += stem;
    }
    word.resize(length);
    return word;
}

void BM_ChatterboxTokenizerLongWord(benchmark::State& state) {
    const tamsel::testing::TemporaryDirectory folder;
    tamsel::testing::writeFile(folder.path() / "tokenizer.json", tamsel::testing::chatterboxTokenizerJson());
    const ChatterboxTokenizer tokenizer(folder.path() / "tokenizer.json");
    const std::string word = repeatedWord("hell", static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tokenizer.encode(word, "en"));
    }
}
BENCHMARK(BM_ChatterboxTokenizerLongWord)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ChatterboxNanoTokenizerLongWord(benchmark::State& state) {
    const tamsel::testing::TemporaryDirectory folder;
    tamsel::testing::writeFile(folder.path() / "vocab.json", tamsel::testing::chatterboxNanoVocabJson());
    tamsel::testing::writeFile(folder.path() / "merges.txt", tamsel::testing::chatterboxNanoMerges());
    tamsel::testing::writeFile(folder.path() / "added_tokens.json",
                               tamsel::testing::chatterboxNanoAddedTokensJson());
    const ChatterboxNanoTokenizer tokenizer(folder.path() / "vocab.json", folder.path() / "merges.txt",
                                            folder.path() / "added_tokens.json");
    const std::string word = repeatedWord("hello", static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tokenizer.encode(word));
    }
}
BENCHMARK(BM_ChatterboxNanoTokenizerLongWord)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// The Nano merges over a word's byte characters, as the tokenizer merges one pre-token.
struct MergeInput {
    BpeMergeRanks ranks = BpeMergeRanks::fromLines(tamsel::testing::chatterboxNanoMerges());
    std::vector<std::string> symbols;

    explicit MergeInput(std::size_t length) {
        Gpt2ByteTable::shared().appendSymbols(repeatedWord("hello", length), symbols);
    }
    BpeRankLookup lookup() const {
        return [this](const std::string& left, const std::string& right) { return ranks.rank(left, right); };
    }
};

void BM_BpeMergeLongWord(benchmark::State& state) {
    const MergeInput input(static_cast<std::size_t>(state.range(0)));
    const BpeRankLookup lookup = input.lookup();
    for (auto _ : state) {
        benchmark::DoNotOptimize(mergeBpeSymbols(input.symbols, lookup));
    }
}
BENCHMARK(BM_BpeMergeLongWord)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The peer stops at 10,000 characters: at 100,000 one run takes minutes.
void BM_RescanningBpeMergeLongWord(benchmark::State& state) {
    const MergeInput input(static_cast<std::size_t>(state.range(0)));
    const BpeRankLookup lookup = input.lookup();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tamsel::testing::rescanningBpeMerge(input.symbols, lookup));
    }
}
BENCHMARK(BM_RescanningBpeMergeLongWord)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
