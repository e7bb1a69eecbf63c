// The Japanese front end over 20,000 characters of ordinary sentences (kanji, kana, katakana words,
// numbers and punctuation) on Debian's IPA dictionary (mecab-ipadic-utf8): the tokenizer alone, and the
// whole phonemize (normalisation, tokenizer, romanisation); beside libmecab's MeCab::Tagger walking its
// nodes over the same text and the same folder, in the same run. All report characters/s. ipadic's
// second and third feature fields are parts of speech, not readings, so the romanisation maps fewer
// kana than a Kokoro dictionary makes it map.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <mecab.h>

#include "Platform/Text/Graphemes.h"
#include "Sonqua/G2P/Japanese/JapaneseG2P.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

const std::filesystem::path ipadicFolder = "/var/lib/mecab/dic/ipadic-utf8";
constexpr std::size_t textCharacters = 20000;

struct Corpus {
    std::string text;
    std::size_t characters = 0;
};

const Corpus& corpus() {
    static const Corpus built = [] {
        const std::string sentences[] = {
            "今日は良い天気ですね。",
            "私は東京の大学で日本語を勉強しています。",
            "すもももももももものうち。",
            "コンピューターのソフトウェアを3000円で買いました。",
            "「明日の会議は10時からです」と彼女は言った。",
            "駅までバスで15分ほどかかります、たぶん。",
        };
        Corpus result;
        for (std::size_t i = 0; result.characters < textCharacters; ++i) {
            const std::string& sentence = sentences[i % std::size(sentences)];
            result.text += sentence;
            result.characters += platform::graphemeCount(sentence);
        }
        return result;
    }();
    return built;
}

// The dictionary's files beside a one-line word list, which the front end needs and ipadic lacks.
class FrontEndFolder {
public:
    FrontEndFolder() {
        for (const char* name : {"sys.dic", "unk.dic", "char.bin", "matrix.bin"}) {
            std::filesystem::create_symlink(ipadicFolder / name, directory_.path() / name);
        }
        std::ofstream(directory_.path() / "ja_words.txt") << "東京\n";
    }
    const std::filesystem::path& path() const { return directory_.path(); }

private:
    tamsel::testing::TemporaryDirectory directory_;
};

bool haveIpadic(benchmark::State& state) {
    if (!std::filesystem::exists(ipadicFolder / "sys.dic")) {
        state.SkipWithError("mecab-ipadic-utf8 is not installed");
        return false;
    }
    return true;
}

void setCharacterRate(benchmark::State& state) {
    state.counters["characters"] = benchmark::Counter(static_cast<double>(corpus().characters),
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

void BM_JapaneseTokenizer_Tokenize(benchmark::State& state) {
    if (!haveIpadic(state)) {
        return;
    }
    const JapaneseTokenizer tokenizer(std::make_shared<const JapaneseMecabDictionary>(ipadicFolder));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tokenizer.tokenize(corpus().text));
    }
    setCharacterRate(state);
}
BENCHMARK(BM_JapaneseTokenizer_Tokenize)->Unit(benchmark::kMillisecond);

void BM_JapaneseG2P_Phonemize(benchmark::State& state) {
    if (!haveIpadic(state)) {
        return;
    }
    const FrontEndFolder folder;
    const JapaneseG2P g2p(folder.path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(g2p.phonemize(corpus().text));
    }
    setCharacterRate(state);
}
BENCHMARK(BM_JapaneseG2P_Phonemize)->Unit(benchmark::kMillisecond);

void BM_MecabTagger_ParseToNode(benchmark::State& state) {
    if (!haveIpadic(state)) {
        return;
    }
    const std::unique_ptr<MeCab::Tagger> tagger(MeCab::createTagger(("-d " + ipadicFolder.string()).c_str()));
    if (!tagger) {
        state.SkipWithError("MeCab could not open the dictionary");
        return;
    }
    for (auto _ : state) {
        std::size_t words = 0;
        for (const MeCab::Node* node = tagger->parseToNode(corpus().text.c_str()); node != nullptr;
             node = node->next) {
            words += node->stat == MECAB_NOR_NODE || node->stat == MECAB_UNK_NODE ? 1 : 0;
        }
        benchmark::DoNotOptimize(words);
    }
    setCharacterRate(state);
}
BENCHMARK(BM_MecabTagger_ParseToNode)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
