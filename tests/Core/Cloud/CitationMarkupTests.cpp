// The tidying of citation markers shared by ask and chat, and chat's resolution and display of them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Cloud/AskCitationMarkup.h"
#include "Core/Cloud/ChatCitationMarkup.h"

namespace tamsel {
namespace {

struct MarkupCase {
    std::string input;
    std::string expected;
};

// A group is split when every piece between commas or white space is P with number characters; one
// other piece, as in [P1, see], keeps the whole group as it was. Full-width brackets become plain
// ones, and zero-width characters and soft hyphens inside a marker are dropped.
TEST(CitationMarkupTests, AskTidyingSplitsPassageGroupsAndKeepsOtherGroups) {
    const MarkupCase cases[] = {
        {"As discussed [P2, P5] and again [P2].", "As discussed [P2][P5] and again [P2]."},
        {"【P3】 and ［P4］", "[P3] and [P4]"},
        {"[P\u200B3] [\uFEFFP1\u00AD]", "[P3] [P1]"},
        {"[P1\tP2\nP3]", "[P1][P2][P3]"},
        {"[P]", "[P]"},
        {"[P\u0663 P12]", "[P\u0663][P12]"}, // number characters of any script
        {"[see P1] [p1] [P1a] [] [ ] [P1, see]", "[see P1] [p1] [P1a] [] [ ] [P1, see]"},
        {"[[P1, P2]] ]", "[[P1][P2]] ]"},
        {"no markers", "no markers"},
    };
    for (const MarkupCase& item : cases) {
        EXPECT_EQ(Ask::normalizeCitationMarkup(item.input), item.expected) << item.input;
    }
}

// Chat accepts more keys than ask: notes, enhanced and times, the words in lower case. A time has
// at most three minute digits, so [1000:00, notes] stays whole although notes alone is a key.
TEST(CitationMarkupTests, ChatNormalisingSplitsGroupsOfKeysOnly) {
    const MarkupCase cases[] = {
        {"[12:34, notes]", "[12:34][notes]"},
        {"[enhanced,P3 1:05]", "[enhanced][P3][1:05]"},
        {"[P2, see]", "[P2, see]"},
        {"[]", "[]"},
        {"[ ]", "[ ]"},
        {"[Notes] [p3] [1000:00, notes] [5:7]", "[Notes] [p3] [1000:00, notes] [5:7]"},
        {"[laughs]", "[laughs]"},
        {"【12:34，notes】", "[12:34，notes]"}, // a full-width comma separates nothing
        {"【notes】", "[notes]"},
    };
    for (const MarkupCase& item : cases) {
        const std::string once = Chat::normalizeCitationMarkup(item.input);
        EXPECT_EQ(once, item.expected) << item.input;
        // A second pass must change nothing, so a caller need not know whether a text has been
        // through it.
        EXPECT_EQ(Chat::normalizeCitationMarkup(once), once) << item.input;
    }
}

class ChatCitationsTest : public ::testing::Test {
protected:
    ChatCitationsTest() {
        meeting_.id = platform::UUID::random();
        meeting_.title = "Weekly sync";
        other_ = platform::UUID::random();
    }

    // Two turns start within the same second, at 307,000 and 307,500 ms, and share the label 5:07,
    // so a test can tell which one is cited. The third starts at 754,000 ms, 12 × 60 + 34 s, or
    // 12:34.
    std::vector<ChatCitation> citationsOf(const std::string& text) const {
        const std::vector<TranscriptTurn> turns = {
            {Segment::Channel::you, std::nullopt, 307'000, 309'000, "first"},
            {Segment::Channel::others, 0, 307'500, 310'000, "same label"},
            {Segment::Channel::others, 1, 754'000, 760'000, "later"},
        };
        const std::vector<ChatPassage> passages = {{2, other_, "Budget", "12:34", 754'000},
                                                   {3, other_, "Budget", "notes", std::nullopt}};
        return Chat::citations(text, meeting_, turns, passages);
    }

    Meeting meeting_;
    platform::UUID other_;
};

// A group yields one citation per key, and repeats add none. For 5:07 the first turn with that
// label is taken, hence 307,000. P3 has no time because its passage has none.
TEST_F(ChatCitationsTest, KeysResolveOnceEachInOrderOfFirstAppearance) {
    EXPECT_EQ(citationsOf("See [P2] and [5:07, notes] then [P2] [enhanced] [12:34] [P3] [notes]."),
              (std::vector<ChatCitation>{
                  {"P2", ChatCitation::Source::passage, other_, "Budget", 754'000},
                  {"5:07", ChatCitation::Source::transcript, meeting_.id, "Weekly sync", 307'000},
                  {"notes", ChatCitation::Source::notes, meeting_.id, "Weekly sync", std::nullopt},
                  {"enhanced", ChatCitation::Source::enhanced, meeting_.id, "Weekly sync", std::nullopt},
                  {"12:34", ChatCitation::Source::transcript, meeting_.id, "Weekly sync", 754'000},
                  {"P3", ChatCitation::Source::passage, other_, "Budget", std::nullopt},
              }));
}

TEST_F(ChatCitationsTest, KeysThatPointAtNothingGiveNoCitation) {
    // 05:07 does not match the label 5:07, P9 has no passage, and P with an Arabic-Indic two is
    // not read as 2 here, though passage 2 exists.
    EXPECT_TRUE(citationsOf("[05:07] [P9] [9:99] [laughs] [Notes] [P\u0662]").empty());
    // A sign before the number still reads, as the service's markers are read everywhere.
    EXPECT_EQ(citationsOf("[P+2]").size(), 1u);
}

// Markers go by their form alone, as no turns or passages are passed in, so [99:59] and [P7]
// vanish too. Runs of spaces and tabs shrink to one, the ends are trimmed, and a space before
// punctuation goes: "Agreed [12:34, notes] , then" becomes "Agreed, then".
TEST(CitationMarkupTests, DisplayTextTakesOutEveryKeyedMarker) {
    const MarkupCase cases[] = {
        {"Done [P2].", "Done."},
        {"Agreed [12:34, notes] , then [99:59] moved on [P7] !", "Agreed, then moved on!"},
        {"  He said [laughs]   no\t\tway [enhanced]  ", "He said [laughs] no way"},
        {"Line one [P1]\nLine two", "Line one \nLine two"}, // line breaks are no spaces
        {"[P1]", ""},
    };
    for (const MarkupCase& item : cases) {
        EXPECT_EQ(Chat::displayText(item.input), item.expected) << item.input;
    }
}

} // namespace
} // namespace tamsel
