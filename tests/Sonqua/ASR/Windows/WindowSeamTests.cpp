/*
 * Checks the word-level helpers that work on token pieces and the reconciliation of the last
 * accepted word with the window that follows it. The helpers decide where a word starts, how far
 * it reaches and what remains of it without case and punctuation. The reconciliation takes
 * parallel lists of tokens, frames and pieces for both sides, and answers with how many tokens to
 * drop from the end of the accepted text and from the start of the window. Lists that do not fit
 * together drop nothing.
 */
#include "Sonqua/ASR/Windows/WindowSeam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace seam = sonqua::WindowSeam;
using Pieces = std::vector<std::string>;
using Frames = std::vector<std::int64_t>;
using Ids = std::vector<int>;

// This character at the front of a piece marks the start of a word; a piece without it continues
// the previous one.
const std::string mark = "\u2581";

TEST(WindowSeamTest, WordFunctions) {
    // The last word starts at piece 1 and "ld" continues it. In the next line the last word starts
    // at index 0, and that is reported as no start at all.
    EXPECT_EQ(seam::trailingWordStartIndex(Pieces{mark + "hello", mark + "wor", "ld"}), 1);
    EXPECT_EQ(seam::trailingWordStartIndex(Pieces{mark + "hello", "wor"}), std::nullopt);
    EXPECT_EQ(seam::trailingWordStartIndex(Pieces{"hel", "lo"}), std::nullopt);
    EXPECT_EQ(seam::trailingWordStartIndex(Pieces{"so", " on"}), 1); // a space starts a word too

    struct StartCase {
        Pieces pieces;
        std::int64_t index;
        bool starts;
    };
    // Punctuation after the mark does not start a word, with one exception: an apostrophe does
    // when an unmarked piece follows, as in 'em. Alone, or before a new marked word, it does not.
    for (const StartCase& c :
         {StartCase{{mark + "the"}, 0, true}, StartCase{{"ing"}, 0, false},
          StartCase{{mark + ",", "x"}, 0, false}, StartCase{{mark + "'", "em"}, 0, true},
          StartCase{{mark + "'"}, 0, false}, StartCase{{mark + "'", mark + "em"}, 0, false}})
        EXPECT_EQ(seam::startsWordPiece(c.pieces, c.index), c.starts) << c.pieces[0];

    // An apostrophe or hyphen belongs to the word when more of the word follows, so "don't" and
    // "well-known" span three pieces. A comma, or a hyphen at the end, is left out.
    EXPECT_EQ(seam::wordExtent(Pieces{mark + "don", "'", "t", mark + "go"}, 0), 3);
    EXPECT_EQ(seam::wordExtent(Pieces{mark + "yes", ",", mark + "no"}, 0), 1);
    EXPECT_EQ(seam::wordExtent(Pieces{mark + "well", "-", "known"}, 0), 3);
    EXPECT_EQ(seam::wordExtent(Pieces{mark + "end", "-"}, 0), 1);

    // The core is lower-cased, its typographic apostrophe becomes a plain one and the full stop
    // goes, so differently written forms of a word compare equal. Pure punctuation leaves an empty
    // core.
    EXPECT_EQ(seam::wordCore(Pieces{mark + "Don", "\u2019", "t", "."}), "don't");
    EXPECT_EQ(seam::wordCore(Pieces{mark + "..."}), "");
    EXPECT_FALSE(seam::isPunctuationPiece(mark));
    EXPECT_TRUE(seam::isPunctuationPiece(mark + "?!"));
    EXPECT_FALSE(seam::isPunctuationPiece("a."));

    // A word takes the frame of its first piece: "weather" spans frames 2 and 3 and gets 2. The
    // full stop adds no entry, and the limit of 4 leaves out the last piece, at index 4.
    EXPECT_EQ(
        seam::words(Pieces{mark + "the", mark + "wea", "ther", ".", mark + "is"}, Frames{1, 2, 3, 4, 5}, 4),
        (std::vector<seam::WordEntry>{{"the", 1}, {"weather", 2}}));
    // The leading "ther" and comma belong to a word begun earlier and are skipped.
    EXPECT_EQ(seam::firstWordPieces(Pieces{"ther", ",", mark + "is", "n't"}), (Pieces{mark + "is", "n't"}));
}

// The accepted text "… the wea", its last word starting at index 2.
struct Accepted {
    // One id, frame and piece per token, in step. Id 3 is "wea", which the cases below repeat
    // under the same id or, in one case, under id 30.
    Ids tokens{1, 2, 3};
    Frames frames{90, 95, 100};
    Pieces pieces{mark + "it", mark + "the", mark + "wea"};
};

TEST(WindowSeamTest, ReconcilesTheLastAcceptedWordWithTheWindow) {
    const Accepted accepted;
    struct Case {
        const char* name;
        Ids tokens;
        Frames frames;
        Pieces pieces;
        Pieces suppressedPieces;
        Frames suppressedFrames;
        seam::Reconciliation expected;
    };
    // Expected values read as accepted tokens dropped, then window tokens dropped. In the first
    // case the window runs on to frame 180, well past the accepted word at 100, so "weather"
    // replaces "wea". In the jitter case it ends at 105, just 5 frames later, and the accepted
    // word stays although the window heard "weather" there too.
    const Case cases[] = {
        {"the window heard the whole word: the accepted beginning goes",
         {10, 11, 12},
         {99, 106, 180},
         {mark + "weather", mark + "is", mark + "fine"},
         {},
         {},
         {1, 0}},
        {"the window repeats the word and reaches no further: its repeat goes",
         {3, 13},
         {101, 104},
         {mark + "wea", mark + "ther"},
         {},
         {},
         {0, 1}},
        {"continuation pieces at the window's start are skipped first",
         {13, 11},
         {101, 104},
         {"ther", mark + "is"},
         {},
         {},
         {0, 1}},
        {"a window within the jitter never takes the word back",
         {10, 11},
         {99, 105},
         {mark + "weather", mark + "is"},
         {},
         {},
         {0, 0}},
        {"an earlier word the window repeats is passed over",
         {2, 3, 13},
         {96, 101, 104},
         {mark + "the", mark + "wea", mark + "ther"},
         {},
         {},
         {0, 2}},
        {"the word was only decoded, not emitted: nothing skipped for it (another id of the same piece)",
         {30, 13},
         {101, 104},
         {mark + "wea", mark + "ther"},
         {mark + "wea"},
         {99},
         {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seam::reconcileFinalWindowSeam(accepted.tokens, accepted.frames, 2, c.tokens, c.frames,
                                                 c.pieces, accepted.pieces, c.suppressedPieces,
                                                 c.suppressedFrames, 5, 10),
                  c.expected)
            << c.name;
}

TEST(WindowSeamTest, InputsThatDoNotFitChangeNothing) {
    const Accepted a;
    const Ids tokens{10};
    const Frames frames{120};
    const Pieces pieces{mark + "weather"};
    // Keeps the ids and limits fixed, so that a call below can spoil a chosen argument.
    const auto reconcile = [&](std::int64_t start, const Frames& previousFrames, const Ids& current,
                               const Frames& currentFrames, const Pieces& currentPieces,
                               const Pieces& previousPieces) {
        return seam::reconcileFinalWindowSeam(a.tokens, previousFrames, start, current, currentFrames,
                                              currentPieces, previousPieces, {}, {}, 5, 10);
    };
    const seam::Reconciliation none;
    // The word start must lie inside the accepted tokens and after the first: 0 is refused, and so
    // is 3, one past the last index.
    EXPECT_EQ(reconcile(0, a.frames, tokens, frames, pieces, a.pieces), none);
    EXPECT_EQ(reconcile(3, a.frames, tokens, frames, pieces, a.pieces), none);
    // From here the start is valid, and the lists are at fault: accepted frames too few, an empty
    // window, window frames or pieces missing, accepted pieces too few.
    EXPECT_EQ(reconcile(2, Frames{90, 95}, tokens, frames, pieces, a.pieces), none);
    EXPECT_EQ(reconcile(2, a.frames, {}, {}, {}, a.pieces), none);
    EXPECT_EQ(reconcile(2, a.frames, tokens, Frames{}, pieces, a.pieces), none);
    EXPECT_EQ(reconcile(2, a.frames, tokens, frames, Pieces{}, a.pieces), none);
    EXPECT_EQ(reconcile(2, a.frames, tokens, frames, pieces, Pieces{mark + "it"}), none);
}

} // namespace

namespace sonqua::WindowSeam {
// Shows both counts in a failure message, accepted side first, as in "(1, 0)".
void PrintTo(const Reconciliation& value, std::ostream* out) {
    *out << "(" << value.droppedPrevious << ", " << value.droppedCurrent << ")";
}
void PrintTo(const WordEntry& value, std::ostream* out) {
    *out << "(" << value.core << ", " << value.frame << ")";
}
} // namespace sonqua::WindowSeam
