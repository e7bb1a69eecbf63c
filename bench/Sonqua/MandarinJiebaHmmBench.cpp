// The Mandarin HMM segmenter over 10,000 Hanzi, beside python3-jieba's HMM cut (jieba.finalseg) of
// the same text timed in a process of its own. jieba-hmm.py writes the tables from jieba's own
// probabilities and the text: words drawn from jieba's dictionary by frequency, in sentences of 4 to
// 40 Hanzi between "，" and "。". The segmenter cuts each sentence, as the Mandarin front end hands it
// the Hanzi runs between punctuation; jieba splits the text at the punctuation itself. "agreement"
// is the share of jieba's words that the segmenter cuts at the same place.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/File.h"
#include "Platform/Text/Graphemes.h"
#include "Sonqua/G2P/Mandarin/MandarinJiebaHmm.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

constexpr double hanziCount = 10000;

struct JiebaBenchInput {
    tamsel::testing::TemporaryDirectory folder;
    std::vector<std::string> sentences;
    std::optional<MandarinJiebaHmm> segmenter;

    // The script's tables and text, and the text cut into its sentences; no segmenter when the
    // script cannot run.
    JiebaBenchInput();
};

// What `command` prints, or none when it cannot run or fails.
std::optional<std::string> outputOf(const std::string& command) {
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, output)) {
        text.append(buffer, got);
    }
    if (pclose(output) != 0) {
        return std::nullopt;
    }
    return text;
}

std::string scriptCommand(const std::string& arguments) {
    return "/usr/bin/python3 '" JIEBA_HMM_SCRIPT "' " + arguments;
}

JiebaBenchInput::JiebaBenchInput() {
    if (!outputOf(scriptCommand("tables '" + folder.path().string() + "'"))) {
        return;
    }
    segmenter.emplace(MandarinJiebaHmmTables::load(folder.path()));
    const std::string text = platform::readFile(folder.path() / "text.txt");
    std::string sentence;
    for (const std::string& character : platform::graphemes(text)) {
        if (character == "，" || character == "。") {
            sentences.push_back(std::move(sentence));
            sentence.clear();
        } else {
            sentence += character;
        }
    }
    if (!sentence.empty()) {
        sentences.push_back(std::move(sentence));
    }
}

// Made once for both benchmarks.
const JiebaBenchInput& benchInput() {
    static const JiebaBenchInput input;
    return input;
}

// Each word as its first character and length in characters, counted over the Hanzi alone.
std::set<std::pair<std::size_t, std::size_t>> wordSpans(const std::vector<std::string>& words) {
    std::set<std::pair<std::size_t, std::size_t>> spans;
    std::size_t position = 0;
    for (const std::string& word : words) {
        if (word == "，" || word == "。") {
            continue;
        }
        const std::size_t length = platform::graphemeCount(word);
        spans.emplace(position, length);
        position += length;
    }
    return spans;
}

std::vector<std::string> segmentAll(const JiebaBenchInput& input) {
    std::vector<std::string> words;
    for (const std::string& sentence : input.sentences) {
        for (std::string& word : input.segmenter->segment(sentence)) {
            words.push_back(std::move(word));
        }
    }
    return words;
}

void BM_MandarinJiebaHmmSegment(benchmark::State& state) {
    const JiebaBenchInput& input = benchInput();
    if (!input.segmenter) {
        state.SkipWithError("jieba-hmm.py could not write the tables (is python3-jieba installed?)");
        return;
    }
    for (auto _ : state) {
        for (const std::string& sentence : input.sentences) {
            benchmark::DoNotOptimize(input.segmenter->segment(sentence));
        }
    }
    state.counters["hanzi_per_second"] =
        benchmark::Counter(hanziCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MandarinJiebaHmmSegment)->Unit(benchmark::kMillisecond);

void BM_JiebaFinalsegCutPeer(benchmark::State& state) {
    const JiebaBenchInput& input = benchInput();
    if (!input.segmenter) {
        state.SkipWithError("jieba-hmm.py could not write the tables (is python3-jieba installed?)");
        return;
    }
    constexpr int repeats = 5;
    std::vector<std::string> jiebaWords;
    double seconds = 0;
    for (auto _ : state) {
        const std::optional<std::string> output = outputOf(scriptCommand(
            "cut '" + (input.folder.path() / "text.txt").string() + "' " + std::to_string(repeats)));
        if (!output) {
            state.SkipWithError("jieba-hmm.py could not cut the text");
            return;
        }
        // The mean seconds of one cut, then the words one per line.
        std::size_t lineStart = output->find('\n');
        seconds = std::stod(output->substr(0, lineStart));
        jiebaWords.clear();
        while (lineStart != std::string::npos && lineStart + 1 < output->size()) {
            const std::size_t lineEnd = output->find('\n', lineStart + 1);
            jiebaWords.push_back(output->substr(lineStart + 1, lineEnd - lineStart - 1));
            lineStart = lineEnd;
        }
        state.SetIterationTime(seconds);
    }
    const auto jiebaSpans = wordSpans(jiebaWords);
    const auto ourSpans = wordSpans(segmentAll(input));
    std::size_t agreed = 0;
    for (const auto& span : jiebaSpans) {
        agreed += ourSpans.count(span);
    }
    state.counters["hanzi_per_second"] = hanziCount / seconds;
    state.counters["agreement"] = static_cast<double>(agreed) / static_cast<double>(jiebaSpans.size());
    state.counters["jieba_words"] = static_cast<double>(jiebaSpans.size());
    state.counters["segmenter_words"] = static_cast<double>(ourSpans.size());
}
BENCHMARK(BM_JiebaFinalsegCutPeer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
} // namespace sonqua
