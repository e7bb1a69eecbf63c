/*
 * Runs MandarinG2P from raw text to phonemes with a tiny dictionary, an optional custom lexicon
 * and an optional scripted g2pW model. Text is normalized, then its characters are segmented into
 * literals, punctuation, syllables and pinyin, with lone polyphones marked as targets for the
 * model. The expectations fix an order of precedence: a lexicon word, then a dictionary phrase,
 * then the model's label, then the dictionary's first reading. A failing model or an
 * untranslatable syllable leaves a log warning, so some tests capture the log store that the whole
 * process shares.
 */
#include "Sonqua/G2P/Mandarin/MandarinG2P.h"

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Log/LogStore.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/G2P/Mandarin/MandarinG2pwModel.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "tests/Support/ScriptedG2pwModel.h"

namespace sonqua {
namespace {

// 行 lists xíng first while the phrase 银行 reads it háng, so the output reveals which source was
// used. 嗯 is here because its reading has no bopomofo translation, and 儿 because it triggers
// erhua.
MandarinPinyinDict testDictionary() {
    return MandarinPinyinDict({{"银行", {"yín", "háng"}}}, {{U'你', {"nǐ"}},
                                                            {U'好', {"hǎo"}},
                                                            {U'花', {"huā"}},
                                                            {U'儿', {"ér"}},
                                                            {U'行', {"xíng", "háng"}},
                                                            {U'银', {"yín"}},
                                                            {U'嗯', {"ńg"}}});
}

// The message of the inputProcessingFailed error phonemize throws, or the phonemes.
std::string phonemized(const MandarinG2P& g2p, std::string_view text) {
    try {
        return g2p.phonemize(text);
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::inputProcessingFailed);
        // The prefix keeps an error text from being mistaken for phonemes in a comparison.
        return "error: " + error.message();
    }
}

// The MandarinG2P warnings logged while `run` runs.
template <typename Run> std::vector<std::string> mandarinWarnings(Run run) {
    // The store is shared by the process, so its settings are kept here and put back at the end;
    // otherwise they would leak into later tests.
    const platform::LogStore::Configuration saved = platform::LogStore::shared().configuration();
    auto configuration = saved;
    // The lowest level is let through so that the result does not depend on the filter that was
    // set before.
    configuration.minimumType = platform::LogType::debug;
    configuration.writesFile = false;
    platform::LogStore::shared().setConfiguration(configuration);
    platform::LogCapture capture;
    run();
    std::vector<std::string> warnings;
    for (const platform::LogEntry& entry : capture.entries()) {
        // Other categories may log during the run, and their entries would upset the exact
        // comparisons made by the callers.
        if (entry.category == "MandarinG2P") {
            warnings.push_back(entry.message);
        }
    }
    platform::LogStore::shared().setConfiguration(saved);
    return warnings;
}

// With no lexicon and a null model, a polyphone outside a phrase keeps its first dictionary
// reading.
MandarinG2P dictionaryOnly() {
    return MandarinG2P(testDictionary(), std::nullopt, nullptr);
}

TEST(MandarinG2PTests, SpellsSyllablesWithSandhiAndErhuaWithinAStretch) {
    const MandarinG2P g2p = dictionaryOnly();
    // Digits are tones, and some finals appear as a Chinese character, such as 应 in ㄒ应2 for xíng.
    // In 你好 two third tones meet, so the first turns into tone 2. In 花儿 the ㄦ goes before the tone
    // digit and its own tone vanishes: ㄏ穵ㄦ1, not ㄏ穵1ㄦ2. Blank text is treated like empty text,
    // because normalizing leaves nothing of it.
    const std::vector<std::pair<std::string_view, std::string>> cases{
        {"你好", "ㄋㄧ2ㄏㄠ3"},    // third-tone sandhi
        {"你，好", "ㄋㄧ3,ㄏㄠ3"}, // punctuation stops it
        {"花儿", "ㄏ穵ㄦ1"},       // erhua folds into the syllable before
        {"行", "ㄒ应2"},           // a polyphone's first reading without g2pW
        {"银行", "阴2ㄏㄤ2"},      // a phrase
        {"，。", ",."},            // punctuation alone is output
        {"abc", "abc"},            // ASCII passes through
        {"a  b", "a b"},           // one space, as punctuation
        {"  你\t\n 好。 ", "ㄋㄧ3 ㄏㄠ3."},
        {"《你》", "《ㄋㄧ3》"}, // characters without a reading are copied
        {"「好」", "\u201Cㄏㄠ3\u201D"},
        {"", "error: (empty input)"},
        {" \n", "error: (empty input)"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(phonemized(g2p, text), expected) << text;
    }
}

TEST(MandarinG2PTests, SegmentsKeepLiteralTextInPlaceAndMarkPolyphones) {
    using namespace mandarin_segment;
    // This word mixes a bopomofo and a pinyin token, so it must come out as two segments: a
    // literal and then a syllable that is already parsed.
    const MandarinG2P g2p(testDictionary(), MandarinCustomLexicon::parse("好 @ㄏㄠ3 hao3\n"));
    const MandarinSegmentResult result = g2p.segment({"a", "b", "《", "行", ",", "银", "行", "好", "a"});
    // The neighbouring letters a and b join into one literal, but 《 stays apart from them. The
    // count beside the readings is 1 for the lone 行 and 2 for the phrase 银行.
    EXPECT_EQ(result.segments,
              (std::vector<MandarinG2PSegment>{Literal{"ab"}, Literal{"《"}, Pinyin{{"xíng"}, 1},
                                               Punctuation{","}, Pinyin{{"yín", "háng"}, 2}, Literal{"ㄏㄠ3"},
                                               Syllables{{{"hao", 3}}}, Literal{"a"}}));
    // The pair is the segment index and the character index: the lone 行 is segment 2 but character
    // 3, because "ab" is a single segment. The 行 inside 银行 is no target, since the phrase settles
    // its reading.
    EXPECT_EQ(result.targets, (std::vector<MandarinPolyphoneTarget>{{2, 3}}));
}

TEST(MandarinG2PTests, NormalizesPunctuationAndWhiteSpace) {
    // Full-width marks map to ASCII and 『』 to curly quotes, while the ideographic space and the
    // line break at the ends are trimmed.
    EXPECT_EQ(MandarinG2P::normalizeText("\u3000你、好！？；：（）／『』\r\n"), "你,好!?;:()/\u201C\u201D");
    // The tab and the no-break space count as white space, so the run of four between a and b
    // shrinks to one space.
    EXPECT_EQ(MandarinG2P::normalizeText(" a \t\u00A0 b "), "a b");
}

TEST(MandarinG2PTests, NothingSpeakableFailsQuotingTheCallersText) {
    const MandarinG2P g2p = dictionaryOnly();
    std::string result;
    // The leading space is still there in the quoted input, so the message uses the text as passed
    // in, not the normalized one. The warning names the syllable in base-and-digit form, ńg as
    // 'ng2'.
    const std::vector<std::string> warnings = mandarinWarnings([&] { result = phonemized(g2p, " 嗯"); });
    EXPECT_EQ(result, "error: Mandarin G2P produced no phonemes for input ' 嗯'");
    EXPECT_EQ(warnings, (std::vector<std::string>{"Mandarin G2P dropped untranslatable syllable 'ng2'"}));
    // With anything else to say, the syllable is only dropped.
    EXPECT_EQ(phonemized(g2p, "嗯你"), "ㄋㄧ3");
}

TEST(MandarinG2PTests, CustomLexiconWordsWinAtTheirPosition) {
    // Each line sets up one rule checked below. Once 银 is taken by the lexicon, 行 stands alone and
    // falls back to its first reading xíng instead of the phrase's háng.
    MandarinG2P g2p(testDictionary(),
                    MandarinCustomLexicon::parse("银 yin4\na你 @ㄅ1\n好a @ㄆ2\n儿 @ㄦ2 er2\n"));
    // The lexicon's 银 beats the longer phrase 银行.
    EXPECT_EQ(phonemized(g2p, "银行"), "阴4ㄒ应2");
    // A key starting with ASCII never matches; one with ASCII later does.
    EXPECT_EQ(phonemized(g2p, "a你"), "aㄋㄧ3");
    // The match consumes the ASCII letter too, so no 'a' follows in the output.
    EXPECT_EQ(phonemized(g2p, "好a"), "ㄆ2");
    // Unmatched characters before a lexicon word keep their place; its syllables join the stretch.
    EXPECT_EQ(phonemized(g2p, "你好银"), "ㄋㄧ2ㄏㄠ3阴4");
    // The bopomofo token is a literal standing between 花 and er2, so the erhua has no syllable
    // directly before it to fold into, and both ㄦ2 stay.
    EXPECT_EQ(phonemized(g2p, "花儿"), "ㄏ穵1ㄦ2ㄦ2");

    // The new lexicon holds from the next call on, and with 银 gone the phrase 银行 applies again.
    g2p.setCustomLexicon(MandarinCustomLexicon::empty());
    EXPECT_EQ(phonemized(g2p, "银行"), "阴2ㄏㄤ2");
}

TEST(MandarinG2PTests, TheG2pwLabelReplacesAPolyphonesReading) {
    tamsel::testing::ScriptedG2pwModel::Options options;
    // The scripted model and the MandarinG2pwModel below must be given the same length, or the
    // input shapes disagree.
    options.maxLength = 16;
    options.labelCount = 2;
    tamsel::testing::ScriptedG2pwModel scripted(options);
    // Labels: ㄏㄤˊ 0, ㄒㄧㄥˊ 1. The 行 at character 1 is read háng.
    scripted.setLogits(2, {5, 0});
    // The vocabulary holds just the special tokens, so 行 encodes as [UNK]. That does no harm here
    // because the scripted scores depend on the position, where [CLS] shifts each character up by
    // one.
    const auto model = std::make_shared<MandarinG2pwModel>(
        scripted.model(), MandarinBertTokenizer({{"[PAD]", 0}, {"[UNK]", 1}, {"[CLS]", 2}, {"[SEP]", 3}}),
        MandarinPolyphoneCatalog("行 ㄒㄧㄥˊ\n行 ㄏㄤˊ\n"), 16);
    const MandarinG2P g2p(testDictionary(), std::nullopt, model);
    // ㄒㄧㄥ2 is the model's label with its tone mark turned into a digit; the dictionary's reading
    // of the same syllable would be written ㄒ应2. The spelling therefore shows that the second 行
    // was also answered by the model.
    EXPECT_EQ(phonemized(g2p, "你行行"), "ㄋㄧ3ㄏㄤ2ㄒㄧㄥ2");
    // One call per polyphone, in one encoding of the whole text.
    ASSERT_EQ(scripted.calls().size(), 2u);
    EXPECT_EQ(scripted.calls()[0].targetPosition, 2);
    EXPECT_EQ(scripted.calls()[1].targetPosition, 3);
    // The override stops sandhi: the two third tones around it stay third tones.
    EXPECT_EQ(phonemized(g2p, "你行好"), "ㄋㄧ3ㄏㄤ2ㄏㄠ3");
    // A phrase decides its own reading; the model is not asked.
    EXPECT_EQ(phonemized(g2p, "银行"), "阴2ㄏㄤ2");
    // Two calls came from 你行行 and one from 你行好; 银行 added none.
    EXPECT_EQ(scripted.calls().size(), 3u);

    // From here on predictions throw. The text must still be phonemized with the dictionary
    // reading, and the cause may appear only in the log.
    scripted.failWith("scripted g2pW failure");
    std::string result;
    const std::vector<std::string> warnings = mandarinWarnings([&] { result = phonemized(g2p, "行"); });
    EXPECT_EQ(result, "ㄒ应2");
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "g2pW disambiguation failed (scripted g2pW failure) \u2014 falling back to dict pick"}));
}

TEST(MandarinG2PTests, PolyphonesBeyondTheG2pwWindowKeepTheDictionaryReading) {
    tamsel::testing::ScriptedG2pwModel::Options options;
    // [CLS] and [SEP] take two of the four places, which leaves room for two characters.
    options.maxLength = 4;
    options.labelCount = 2;
    tamsel::testing::ScriptedG2pwModel scripted(options);
    // Both positions in the window favour ㄏㄤˊ, the opposite of the dictionary's first reading, so
    // the output shows where the window ends.
    scripted.setLogits(1, {5, 0});
    scripted.setLogits(2, {5, 0});
    const auto model = std::make_shared<MandarinG2pwModel>(
        scripted.model(), MandarinBertTokenizer({{"[PAD]", 0}, {"[UNK]", 1}, {"[CLS]", 2}, {"[SEP]", 3}}),
        MandarinPolyphoneCatalog("行 ㄒㄧㄥˊ\n行 ㄏㄤˊ\n"), 4);
    const MandarinG2P g2p(testDictionary(), std::nullopt, model);
    // Two characters fit; the third is read from the dictionary.
    EXPECT_EQ(phonemized(g2p, "行行行"), "ㄏㄤ2ㄏㄤ2ㄒ应2");
    EXPECT_EQ(scripted.calls().size(), 2u);
}

TEST(MandarinG2PTests, CopiesPhonemizeAtTheSameTime) {
    const MandarinG2P g2p = dictionaryOnly();
    std::vector<std::string> results(4);
    {
        // The threads join when this block ends, so the results are complete before they are
        // compared below.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < results.size(); ++t) {
            // Each thread owns a copy and writes just its own element. The vector has its full
            // size from the start, so no element moves while threads run.
            threads.emplace_back([copy = g2p, &results, t] {
                for (int repeat = 0; repeat < 50; ++repeat) {
                    results[t] = copy.phonemize("你好，花儿。");
                }
            });
        }
    }
    for (const std::string& result : results) {
        EXPECT_EQ(result, "ㄋㄧ2ㄏㄠ3,ㄏ穵ㄦ1.");
    }
}

TEST(MandarinG2PTests, LooksLikeHanziFindsAnyIdeograph) {
    // One ideograph anywhere is enough, as in "a中". Bopomofo does not count but 〇 does, and
    // U+2FA20 is the first code point after the block of compatibility supplements.
    const std::vector<std::pair<std::string_view, bool>> cases{
        {"", false},   {"abc", false},       {"ㄅ", false},    {"〇", true},     {"\U00020000", true},
        {"a中", true}, {"\U00030000", true}, {"\uF900", true}, {"\u3400", true}, {"\U0002FA20", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(MandarinG2P::looksLikeHanzi(text), expected) << text;
    }
}

} // namespace
} // namespace sonqua
