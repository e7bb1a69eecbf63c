/*
 * Checks the byte-level BPE tokenizer built from a tokenizer.json: splitting text into pieces,
 * merging symbols by rank, and looking up ids. Most tests take a shared fixture, change the part
 * of the JSON they are about, write it out and load it again, so parsing is covered along the way.
 * In the fixture the ids of plain ASCII characters equal their character codes, which is why
 * expected ids are written as character literals. Unusable entries are skipped, while missing
 * sections make loading fail.
 */
#include "Sonqua/TTS/NeuTTS/NeuTtsBpeTokenizer.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Sonqua/TTS/NeuTTS/NeuTtsTokenizerError.h"
#include "tests/Support/ScriptedNeuTtsModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using Ids = std::vector<std::int32_t>;
using Symbols = std::vector<std::string>;

class NeuTtsBpeTokenizerTest : public ::testing::Test {
protected:
    // Each call writes a file of its own, numbered by written_, so a test can load several without
    // overwriting one. The counter is mutable because this helper is const.
    NeuTtsBpeTokenizer tokenizer(const nlohmann::json& root) const {
        const auto path = folder_.path() / ("tokenizer" + std::to_string(written_++) + ".json");
        tamsel::testing::writeFile(path, root.dump());
        return NeuTtsBpeTokenizer(path);
    }
    static nlohmann::json fixture() { return nlohmann::json::parse(tamsel::testing::neuTtsTokenizerJson()); }
    // Replaces the merges and keeps the rest of the fixture, so that a test's ranks are the ones
    // it lists.
    static nlohmann::json withMerges(nlohmann::json merges) {
        nlohmann::json root = fixture();
        root["model"]["merges"] = std::move(merges);
        return root;
    }

    tamsel::testing::TemporaryDirectory folder_;
    mutable int written_ = 0;
};

TEST_F(NeuTtsBpeTokenizerTest, EncodesPiecesThroughTheByteTableAndTheMerges) {
    const NeuTtsBpeTokenizer fixtureTokenizer = tokenizer(fixture());
    EXPECT_EQ(fixtureTokenizer.encode(""), Ids{});
    // The merges join the first four letters into one symbol, id 302, and leave the "o" by itself.
    EXPECT_EQ(fixtureTokenizer.encode("hello"), (Ids{302, 'o'}));
    // The leading space belongs to the word's piece and becomes "Ġ" (U+0120), id 32.
    EXPECT_EQ(fixtureTokenizer.encode(" a"), (Ids{32, 'a'}));
    // Typed special-token text is ordinary text.
    const Ids typed = fixtureTokenizer.encode("<|speech_0|>");
    // Text that spells a special token is encoded letter by letter; its single id is available
    // through tokenId() alone, so input text cannot produce it.
    EXPECT_EQ(typed, (Ids{'<', '|', 's', 'p', 'e', 'e', 'c', 'h', '_', '0', '|', '>'}));
    // Bytes whose symbol is not in the vocabulary give nothing.
    EXPECT_EQ(fixtureTokenizer.encode("\u00e9a"), (Ids{'a'}));
    EXPECT_EQ(fixtureTokenizer.bpe({"he"}), Symbols{"he"});
}

TEST_F(NeuTtsBpeTokenizerTest, MergesOnePairOfLowestRankPerPass) {
    struct Case {
        const char* merges;
        Symbols symbols;
        Symbols merged;
    };
    // A merge's rank is its position in the list, lowest first. In the case with the 7, "b c"
    // moves from 0 to 3 and "a b" stays at 2, so "ab" forms first and "c" is left over.
    const std::vector<Case> cases{
        // ab forms first; "ab c" has no rank.
        {R"(["a b", "b c"])", {"a", "b", "c"}, {"ab", "c"}},
        // A two-string array ranks at its own position, as the string form would.
        {R"([["b", "c"], "a b"])", {"a", "b", "c"}, {"a", "bc"}},
        {R"(["b c", ["a", "b"]])", {"a", "b", "c"}, {"a", "bc"}},
        // A pair listed twice ranks at its last place; skipped elements keep their number.
        {R"(["b c", 7, "a b", "b c"])", {"a", "b", "c"}, {"ab", "c"}},
        // Equal ranks: the leftmost pair.
        {R"(["a a"])", {"a", "a", "a"}, {"aa", "a"}},
    };
    for (const Case& entry : cases) {
        // bpe() is called directly with symbols, so neither the split pattern nor the vocabulary
        // affects the result.
        EXPECT_EQ(tokenizer(withMerges(nlohmann::json::parse(entry.merges))).bpe(entry.symbols), entry.merged)
            << entry.merges;
    }
}

TEST_F(NeuTtsBpeTokenizerTest, LooksUpAddedTokensBeforeTheVocabularyAndSkipsUnusableIds) {
    nlohmann::json root = fixture();
    // The fixture lists this token among the added ones with id 901, which must win over the 5
    // given here.
    root["model"]["vocab"]["<|TEXT_PROMPT_END|>"] = 5;
    // The next three ids are a string, a fraction and 2^32. The last would become 0 if cut to 32
    // bits, a valid-looking id, so it has to be checked for range.
    root["model"]["vocab"]["q"] = "17";
    root["model"]["vocab"]["z"] = 1.5;
    root["model"]["vocab"]["x"] = 4294967296LL;
    root["added_tokens"].push_back({{"content", "<|speech_0|>"}, {"id", 1100}});
    // An added token without an id, and below it an id without content, are passed over; the file
    // still loads.
    root["added_tokens"].push_back({{"content", "<|nothing|>"}});
    root["added_tokens"].push_back({{"id", 3}});
    const NeuTtsBpeTokenizer loaded = tokenizer(root);
    EXPECT_EQ(loaded.tokenId("<|TEXT_PROMPT_END|>"), 901);
    EXPECT_EQ(loaded.tokenId("<|speech_0|>"), 1100);
    EXPECT_EQ(loaded.tokenId("he"), 300);
    EXPECT_EQ(loaded.tokenId("<|nothing|>"), std::nullopt);
    EXPECT_EQ(loaded.tokenId("q"), std::nullopt);
    EXPECT_EQ(loaded.tokenId("z"), std::nullopt);
    EXPECT_EQ(loaded.tokenId("x"), std::nullopt);
    // "q" and "z" have lost their ids altogether, so they vanish from the encoding as any unknown
    // symbol does.
    EXPECT_EQ(loaded.encode("qza"), (Ids{'a'}));
}

TEST_F(NeuTtsBpeTokenizerTest, TakesTheSplitPatternOfThePreTokenizer) {
    struct Case {
        const char* preTokenizer;
        Ids ids;
    };
    // The pattern matches the pieces to keep, not the separators: with "[a-z]" the digits
    // disappear. In a sequence the first Split decides, so "b" is ignored after "\d". Without a
    // Split, or with a String pattern, the default pattern applies and all four characters
    // survive.
    const std::vector<Case> cases{
        {"null", {'a', '1', 'b', '2'}},
        {R"({"type": "Split", "pattern": {"Regex": "[a-z]"}})", {'a', 'b'}},
        {R"({"type": "Sequence", "pretokenizers": [{"type": "ByteLevel"},
             {"type": "Split", "pattern": {"Regex": "\\d"}}, {"type": "Split", "pattern": {"Regex": "b"}}]})",
         {'1', '2'}},
        {R"({"type": "Sequence", "pretokenizers": [{"type": "ByteLevel"}]})", {'a', '1', 'b', '2'}},
        {R"({"type": "Split", "pattern": {"String": "1"}})", {'a', '1', 'b', '2'}},
    };
    for (const Case& entry : cases) {
        nlohmann::json root = fixture();
        root["pre_tokenizer"] = nlohmann::json::parse(entry.preTokenizer);
        EXPECT_EQ(tokenizer(root).encode("a1b2"), entry.ids) << entry.preTokenizer;
    }
    // The length guards the long default pattern against an accidental edit.
    EXPECT_EQ(NeuTtsBpeTokenizer::defaultSplitPattern.size(), 110U);
}

TEST_F(NeuTtsBpeTokenizerTest, AFileWithoutItsFieldsIsMalformed) {
    struct Case {
        const char* json;
        const char* description;
    };
    // A section of the wrong type is reported as missing, like one that is absent: vocab must be
    // an object and merges an array.
    const std::vector<Case> cases{
        {"[1, 2]", "Malformed tokenizer.json: root is not an object"},
        {R"({"model": {"merges": []}})", "Malformed tokenizer.json: missing model.vocab"},
        {R"({"model": {"vocab": [], "merges": []}})", "Malformed tokenizer.json: missing model.vocab"},
        {R"({"model": {"vocab": {"a": 1}}})", "Malformed tokenizer.json: missing model.merges"},
        {R"({"model": {"vocab": {"a": 1}, "merges": {}}})", "Malformed tokenizer.json: missing model.merges"},
    };
    for (const Case& entry : cases) {
        try {
            tokenizer(nlohmann::json::parse(entry.json));
            ADD_FAILURE() << entry.json;
        } catch (const NeuTtsTokenizerError& error) {
            EXPECT_EQ(error.description(), entry.description);
        }
    }
    nlohmann::json badPattern = fixture();
    // The lone parenthesis is no valid regular expression, and this surfaces when the tokenizer is
    // built, not at the first encode().
    badPattern["pre_tokenizer"] = {{"type", "Split"}, {"pattern", {{"Regex", "("}}}};
    EXPECT_THROW(tokenizer(badPattern), platform::Error);
    EXPECT_THROW(NeuTtsBpeTokenizer(folder_.path() / "absent.json"), platform::FileError);

    // Sparse, and never read.
    const auto huge = folder_.path() / "tokenizer.json";
    tamsel::testing::writeFile(huge, "{}");
    // resize_file() needs an existing file, hence the write before it. The explicit type keeps the
    // shift out of 32-bit int, where 6 << 30 would overflow.
    std::filesystem::resize_file(huge, std::uintmax_t{6} << 30);
    try {
        // The braces matter: with parentheses this statement would declare a new variable named
        // huge instead of opening the file.
        NeuTtsBpeTokenizer{huge};
        ADD_FAILURE() << "read";
    } catch (const NeuTtsTokenizerError& error) {
        // The limit is 128 MiB, and the size is compared with it before any contents are loaded.
        EXPECT_EQ(error.description(), "Malformed tokenizer.json: " + huge.string() +
                                           " is 6442450944 bytes, more than the 134217728 allowed");
    }
}

} // namespace
} // namespace sonqua
