/*
 * Checks how text becomes model input, first as a normalized string wrapped in language tags, then
 * as rows of 128 ids with a matching mask. The string cases call the static preprocess directly.
 * The encoding cases go through a processor built on a small table, where ids past the end of the
 * text are 0 and the mask tells real positions from padding.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3UnicodeProcessor.h"

#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"

namespace sonqua {
namespace {

// A full stop is added unless the text already ends in punctuation; closing quotes and brackets
// count as such an ending. Text that is empty, or becomes so once its symbols are dropped, gets
// the tags alone.
TEST(Supertonic3UnicodeProcessorTest, PreprocessingNormalizesReplacesAndTags) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Hello world", "<en>Hello world.</en>"},
        {"Hello world!", "<en>Hello world!</en>"},
        {"me@home", "<en>me at home.</en>"},
        {"a @ b", "<en>a at b.</en>"},
        {"Tools, e.g., hammers", "<en>Tools, for example, hammers.</en>"},
        {"i.e., this", "<en>that is, this.</en>"},
        {"e.g. this", "<en>e.g. this.</en>"},
        // Only the space directly before the comma goes; two before it collapse to one afterwards.
        {"a ,  b", "<en>a, b.</en>"},
        {"a  , b", "<en>a , b.</en>"},
        {"\U0001F600\u2665\u2606", "<en></en>"},
        {"", "<en></en>"},
        {"\u300C\u306F\u3044\u300D", "<ja>\u300C\u306F\u3044\u300D</ja>"},
        {"\u2018quoted\u2019 \u201Cthing\u201D", "<en>'quoted' \"thing\"</en>"},
        {"x\u2014y_z [a] b/c #d \u2192 e", "<en>x-y z a b c d e.</en>"},
        {"say \"\"\"hi\"\"\"", "<en>say \"hi\"</en>"},
        // The ellipsis decomposes into three full stops.
        {"wait\u2026", "<en>wait...</en>"},
    };
    for (const auto& [text, expected] : cases) {
        // The language is read out of the expected string, so "<ja>" at its start makes the call
        // use "ja". An expected value must therefore begin with a two-letter tag.
        const std::string lang = expected.substr(1, 2);
        EXPECT_EQ(Supertonic3UnicodeProcessor::preprocess(text, lang), expected) << "«" << text << "»";
    }
}

TEST(Supertonic3UnicodeProcessorTest, EncodesScalarsThroughTheIndexerIntoFixedRows) {
    // Every scalar below 0x400 has the id of its own value plus 1000.
    std::vector<std::int64_t> indexer(0x400);
    // The offset of 1000 keeps a looked-up id apart from both the raw scalar and the 0 used as
    // padding.
    std::iota(indexer.begin(), indexer.end(), 1000);
    const Supertonic3UnicodeProcessor processor(indexer);

    const auto cafe = processor.encode({"caf\u00E9"}, {"en"});
    // "<en>" + c, a, f, e, U+0301 + "." + "</en>".
    const std::vector<std::int64_t> expectedStart{1000 + '<',   1000 + 'e', 1000 + 'n', 1000 + '>',
                                                  1000 + 'c',   1000 + 'a', 1000 + 'f', 1000 + 'e',
                                                  1000 + 0x301, 1000 + '.'};
    ASSERT_EQ(cafe.ids.size(), 1u);
    ASSERT_EQ(cafe.ids[0].size(), 128u);
    EXPECT_EQ(std::vector<std::int64_t>(cafe.ids[0].begin(), cafe.ids[0].begin() + 10), expectedStart);
    // The text takes 4 + 5 + 1 + 5 = 15 positions, with the accented letter split in two, so index
    // 15 is the first padded one.
    EXPECT_EQ(cafe.ids[0][15], 0);
    ASSERT_EQ(cafe.mask[0].size(), 1u);
    EXPECT_EQ(std::accumulate(cafe.mask[0][0].begin(), cafe.mask[0][0].end(), 0.0f), 15.0f);
    EXPECT_EQ(cafe.mask[0][0][14], 1.0f);
    EXPECT_EQ(cafe.mask[0][0][15], 0.0f);

    // A scalar past the table is -1; 200 scalars fill all 128 positions.
    const auto encoded = processor.encode({"\u4E00", std::string(200, 'a')}, {"ja", "en"});
    // Index 4 follows "<ja>". An unknown scalar keeps its place in the row and does not make
    // encode throw.
    EXPECT_EQ(encoded.ids[0][4], -1);
    // The row is cut at 128, so its last position is still an "a" and the closing tag is lost.
    EXPECT_EQ(encoded.ids[1][127], 1000 + 'a');
    EXPECT_EQ(std::accumulate(encoded.mask[1][0].begin(), encoded.mask[1][0].end(), 0.0f), 128.0f);

    try {
        processor.encode({"hi"}, {"zh"});
        ADD_FAILURE() << "zh accepted";
    } catch (const Supertonic3Error& error) {
        EXPECT_EQ(error.errorCase(), Supertonic3Error::unsupportedLanguage);
    }
    // A length of 300 is held to the row width, giving 128 ones and no longer row.
    const auto masks = Supertonic3UnicodeProcessor::mask({10, 300}, 128);
    EXPECT_EQ(std::accumulate(masks[0][0].begin(), masks[0][0].end(), 0.0f), 10.0f);
    EXPECT_EQ(std::accumulate(masks[1][0].begin(), masks[1][0].end(), 0.0f), 128.0f);
}

} // namespace
} // namespace sonqua
