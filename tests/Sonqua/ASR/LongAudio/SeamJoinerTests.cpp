#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/LongAudio/SeamJoiner.h"

namespace sonqua {
namespace {

constexpr std::int64_t frame = 1280;

const std::vector<std::string>& pieces() {
    static const std::vector<std::string> list{
        "\u2581I",      "\u2581was",   "\u2581very",  "\u2581tired", ".",       ",",        "\u2581no",
        "\u2581No",     "\u2581said",  "\u2581that",  "\u2581That",  "\u2581is", "\u2581it",  "\u2581the",
        "\u2581The",    "\u2581cap",   "tain",        "\u2581Tin",   "\u2581may", "\u2581cancel", "\u2581rocks",
        "\u2581far",    "\u2581Far",   "\u2581below", "\u2581about", "\u2581About", "\u2581parking", "\u2581we",
        "\u2581We",     "\u2581left", "\u2581homework", "\u2581Homework",  "\u2581Left",  "\u2581and",   "\u2581went", "\u2581home", "\u2581i", "\u2581shops", "\u2581Rest", "aur", "\u2581resta", "ur", "ants", "\u2581were", "\u2581full"};
    return list;
}

Vocabulary vocabulary() {
    Vocabulary result;
    for (std::size_t i = 0; i < pieces().size(); ++i) {
        result.emplace(static_cast<int>(i), pieces()[i]);
    }
    return result;
}

struct Heard {
    std::string piece;
    std::int64_t frame;
};

std::vector<DecodedToken> tokens(const std::vector<Heard>& heard) {
    std::vector<DecodedToken> result;
    for (const Heard& h : heard) {
        const auto at = std::find(pieces().begin(), pieces().end(), h.piece);
        EXPECT_NE(at, pieces().end()) << h.piece;
        result.push_back({static_cast<int>(at - pieces().begin()), h.frame, 0.9f, 1});
    }
    return result;
}

std::string text(const std::vector<DecodedToken>& list) {
    std::string joined;
    for (const DecodedToken& token : list) {
        std::string piece = pieces()[static_cast<std::size_t>(token.token)];
        if (piece.starts_with("\u2581")) {
            piece = (joined.empty() ? "" : " ") + piece.substr(3);
        }
        joined += piece;
    }
    return joined;
}

// Two windows meeting at frame `seam`: after a pause, the right one decodes 12 frames before it; in speech,
// they overlap by 12 frames on each side.
std::vector<PlannedWindow> twoWindows(std::int64_t seam, bool inPause) {
    const std::int64_t s = seam * frame;
    return {{0, inPause ? s + 6 * frame : s + 12 * frame, 0, s, false},
            {s - 12 * frame, 400 * frame, s, 400 * frame, inPause}};
}

TEST(SeamJoinerTest, EachWordIsWrittenOnceAsOnePassWouldWriteIt) {
    struct Case {
        const char* name;
        std::vector<Heard> left;
        std::vector<Heard> right;
        std::int64_t seam;
        bool inPause;
        std::string expected;
    };
    const std::vector<Case> cases{
        // The right window heard the last word before the pause in its lead-in: it is not written twice.
        {"seam in a pause",
         {{"\u2581we", 2}, {"\u2581left", 6}, {"\u2581and", 10}, {"\u2581went", 14}, {"\u2581home", 18}},
         {{"\u2581home", 19}, {"\u2581the", 30}, {"\u2581rocks", 34}},
         25, true, "we left and went home the rocks"},
        // The right window heard nothing before its first word, which it took for a sentence's start: where
        // the sentence goes on, the capital goes.
        {"capital after a pause inside a sentence",
         {{"\u2581the", 2}, {"\u2581rocks", 6}},
         {{"\u2581Far", 26}, {"\u2581below", 30}, {".", 30}},
         20, true, "the rocks far below."},
        // The right window heard the last word before the pause with what follows it: its punctuation
        // there stands, where the left one ended its audio...
        {"punctuation heard with what follows",
         {{"\u2581the", 2}, {"\u2581rocks", 6}, {".", 6}},
         {{"\u2581rocks", 7}, {"\u2581far", 20}, {"\u2581below", 24}, {".", 24}},
         14, true, "the rocks far below."},
        // ...but a capital it gives the next word after none says a sentence begins there.
        {"a capital after a word heard without punctuation",
         {{"\u2581and", 2}, {"\u2581homework", 6}, {".", 6}},
         {{"\u2581Homework", 7}, {"\u2581The", 20}, {"\u2581rocks", 24}},
         14, true, "and homework. The rocks"},
        {"capital after a sentence's end stays",
         {{"\u2581I", 2}, {"\u2581was", 5}, {"\u2581tired", 8}, {".", 8}},
         {{"\u2581tired", 9}, {".", 9}, {"\u2581We", 20}, {"\u2581left", 24}},
         15, true, "I was tired. We left"},
        {"a sentence that ends at the seam begins with a capital",
         {{"\u2581we", 2}, {"\u2581left", 6}, {".", 6}},
         {{"\u2581we", 3}, {"\u2581left", 7}, {".", 7}, {"\u2581that", 20}, {"\u2581is", 24}, {"\u2581it", 28}},
         14, true, "we left. That is it"},
        {"I keeps its capital",
         {{"\u2581no", 2}, {",", 2}, {"\u2581said", 6}},
         {{"\u2581said", 7}, {"\u2581I", 20}, {"\u2581was", 24}},
         14, true, "no, said I was"},
        // In continuous speech both windows heard the words around the seam: a word said twice and heard
        // twice by both is kept twice.
        {"very very across a seam in speech",
         {{"\u2581I", 102}, {"\u2581was", 105}, {"\u2581very", 108}, {"\u2581very", 112}, {"\u2581tired", 116}},
         {{"\u2581very", 109}, {"\u2581very", 112}, {"\u2581tired", 116}, {".", 116}, {"\u2581We", 122}},
         111, false, "I was very very tired. We"},
        // The right window heard only the second: it is not taken for the first.
        {"very very, the right window hearing the second",
         {{"\u2581I", 102}, {"\u2581was", 105}, {"\u2581very", 108}, {"\u2581very", 112}, {"\u2581tired", 116}},
         {{"\u2581very", 112}, {"\u2581tired", 116}, {".", 116}, {"\u2581We", 122}},
         111, false, "I was very very tired. We"},
        {"no. no. across a seam in speech",
         {{"\u2581said", 100}, {"\u2581No", 104}, {".", 104}, {"\u2581No", 108}, {".", 108}, {"\u2581that", 113}},
         {{"\u2581No", 104}, {".", 104}, {"\u2581No", 108}, {".", 108}, {"\u2581that", 113}, {"\u2581is", 117}},
         108, false, "said No. No. that is"},
        {"that that across a seam in speech",
         {{"\u2581said", 102}, {"\u2581that", 106}, {"\u2581that", 109}, {"\u2581is", 112}},
         {{"\u2581That", 106}, {"\u2581that", 109}, {"\u2581is", 112}, {"\u2581it", 116}},
         109, false, "said that that is it"},
        // Words both windows heard once are written once, however near the seam they lie.
        {"about the once",
         {{"\u2581about", 295}, {"\u2581the", 297}, {"\u2581parking", 300}},
         {{"\u2581About", 296}, {"\u2581the", 298}, {"\u2581parking", 301}, {"\u2581home", 306}},
         297, false, "about the parking home"},
        // The window before heard the word with the sentence before it: its capital stands, in its own pieces
        // where the other case has no piece of the same letters.
        {"a capital only the window before wrote",
         {{"\u2581shops", 100}, {".", 100}, {"\u2581Rest", 103}, {"aur", 104}, {"ants", 105}, {"\u2581were", 108}},
         {{"\u2581resta", 103}, {"ur", 104}, {"ants", 105}, {"\u2581were", 108}, {"\u2581full", 111}},
         104, false, "shops. Restaurants were full"},
        // A word cut at the right window's start is heard as another: the window before, which heard it
        // whole, writes it.
        {"a word cut at the window's start",
         {{"\u2581the", 100}, {"\u2581cap", 104}, {"tain", 106}, {"\u2581may", 110}},
         {{"\u2581Tin", 105}, {"\u2581may", 110}, {"\u2581cancel", 114}},
         106, false, "the captain may cancel"},
    };
    const SeamJoiner joiner(vocabulary());
    for (const Case& c : cases) {
        const std::vector<DecodedToken> joined =
            joiner.join({tokens(c.left), tokens(c.right)}, twoWindows(c.seam, c.inPause));
        EXPECT_EQ(text(joined), c.expected) << c.name;
    }
}

TEST(SeamJoinerTest, WindowsThatHeardNothingAddNothing) {
    const SeamJoiner joiner(vocabulary());
    const std::vector<PlannedWindow> windows = twoWindows(20, true);
    EXPECT_EQ(text(joiner.join({{}, tokens({{"\u2581We", 30}, {"\u2581left", 34}})}, windows)), "We left");
    EXPECT_EQ(text(joiner.join({tokens({{"\u2581we", 3}}), {}}, windows)), "we");
    EXPECT_TRUE(joiner.join({{}, {}}, windows).empty());
}

} // namespace
} // namespace sonqua
