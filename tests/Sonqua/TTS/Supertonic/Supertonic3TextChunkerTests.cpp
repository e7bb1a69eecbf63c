#include "Sonqua/TTS/Supertonic/Supertonic3TextChunker.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

struct ChunkCase {
    std::string text;
    std::int64_t maxLen;
    std::vector<std::string> chunks;
};

TEST(Supertonic3TextChunkerTest, CutsParagraphsSentencesCommasAndWords) {
    const std::vector<ChunkCase> cases{
        {"", 70, {}},
        {" \n\t ", 70, {}},
        {"Dr. Smith arrived. He sat down.", 20, {"Dr. Smith arrived.", "He sat down."}},
        // Seven characters of eight scalars: the limit counts what a reader sees.
        {"e\u0301e. Bb.", 7, {"e\u0301e. Bb."}},
        {"e\u0301e. Bb.", 6, {"e\u0301e.", "Bb."}},
        {"Hi.\n\nYo.", 70, {"Hi.", "Yo."}},
        {"Hi.\n   \nYo.", 70, {"Hi.", "Yo."}},
        {"Hi.\nYo.", 70, {"Hi.\nYo."}},
        // The abbreviation test is case-sensitive: "dr." ends a sentence, "Dr." does not.
        {"I saw dr. Who now.", 14, {"I saw dr.", "Who now."}},
        {"I saw Dr. Who now.", 14, {"I saw Dr. Who", "now."}},
        {"Pens, ink etc. and paper. Done.", 20, {"Pens", "ink etc. and paper.", "Done."}},
        {"Alpha beta, gamma delta, epsilon zeta eta theta.",
         30,
         {"Alpha beta, gamma delta", "epsilon zeta eta theta."}},
        {"Supercalifragilistic is long", 10, {"Supercalifragilistic", "is long"}},
        // No white space after the question mark: no sentence end.
        {"Why?Because we can.", 12, {"Why?Because", "we can."}},
        {"\u3053\u308C\u306F\u9577\u3044\u6587\u3067\u3059\u3002\u305D\u3046\u3067\u3059\u3002",
         5,
         {"\u3053\u308C\u306F\u9577\u3044\u6587\u3067\u3059\u3002\u305D\u3046\u3067\u3059\u3002"}},
    };
    for (const ChunkCase& item : cases) {
        EXPECT_EQ(Supertonic3TextChunker::chunk(item.text, item.maxLen), item.chunks)
            << "«" << item.text << "» at " << item.maxLen;
    }
}

} // namespace
} // namespace sonqua
