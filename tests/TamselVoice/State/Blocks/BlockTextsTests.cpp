// The page blocks' plain decisions: attendee initials and lists, the live capsule's running time, the
// offer's Join link and the links of the cloud-written notes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TamselVoice/State/Blocks/AttendeeInitials.h"
#include "TamselVoice/State/Blocks/CapsuleTexts.h"
#include "TamselVoice/State/Blocks/NotesLinks.h"

namespace tamsel::app {
namespace {

// A word counts when it begins with a letter. "Red Oak Grove" skips the middle word and gives RG,
// and "4x team" has only "team" and gives T. When no word counts, the name's first character is
// used, as for "+1 555".
TEST(AttendeeInitialsTest, FirstAndLastLetteredWordsElseTheFirstCharacter) {
    struct Initials {
        const char* name;
        const char* initials;
    };
    // The last rows cover characters longer than one byte: the capital of ß is SS, so one initial
    // can become two letters, and a flag made of two code points must come back whole.
    for (const Initials& item : {
             Initials{"blue harbor", "BH"},
             Initials{"Red Oak Grove", "RG"},
             Initials{"ops", "O"},
             Initials{"4x team", "T"},
             Initials{"+1 555", "+"},
             Initials{"", ""},
             Initials{"  ada   lovelace  ", "AL"},
             Initials{"élodie ßtraße", "ÉSS"},
             Initials{"🇫🇷 team", "T"},
             Initials{"🇫🇷 42", "🇫🇷"},
         }) {
        EXPECT_EQ(attendeeInitials(item.name), item.initials) << "name: «" << item.name << "»";
    }
}

TEST(AttendeeInitialsTest, FourCirclesAndEveryNameInTheList) {
    std::vector<std::string> six{"Ann", "Bo", "Cy", "Di", "Ed", "Flo"};
    // The circles stop at the first four names, in order, while the list below still names all
    // six.
    EXPECT_EQ(attendeeCircleNames(six), (std::vector<std::string>{"Ann", "Bo", "Cy", "Di"}));
    EXPECT_EQ(attendeeNameList(six), "Ann, Bo, Cy, Di, Ed, Flo");
    EXPECT_EQ(attendeeCircleNames({"Ann"}), std::vector<std::string>{"Ann"});
    EXPECT_TRUE(attendeeCircleNames({}).empty());
    EXPECT_EQ(attendeeNameList({}), "");
}

TEST(LiveCapsuleElapsedTest, MinutesBelowAnHourAndHoursFromOneHourOn) {
    const platform::Date start = platform::Date::fromSecondsSince1970(1797465600);
    struct Elapsed {
        double seconds;
        const char* text;
    };
    // Fractions are cut off, not rounded, so 9.99 gives 0:09. Minutes get a leading zero only once
    // there are hours: 61 gives 1:01, but 36,062 seconds are 10 hours, 1 minute and 2 seconds and
    // give 10:01:02. A current time before the start counts as zero.
    for (const Elapsed& item : {
             Elapsed{0, "0:00"},
             Elapsed{9.99, "0:09"},
             Elapsed{61, "1:01"},
             Elapsed{3599, "59:59"},
             Elapsed{3600, "1:00:00"},
             Elapsed{36000 + 62, "10:01:02"},
             Elapsed{-5, "0:00"},
         }) {
        EXPECT_EQ(liveCapsuleElapsed(start, start.addingSeconds(item.seconds)), item.text) << item.seconds;
    }
}

TEST(OfferJoinLinkTest, OnlyWebAndMailLinksGetJoin) {
    CalendarMeeting event;
    // An event without a video link has nothing to join.
    EXPECT_EQ(offerJoinLink(event), std::nullopt);
    for (const char* link : {"https://meet.example.com/abc-defg", "HTTP://x", "mailto:a@b"}) {
        event.videoURL = platform::URL::fromString(link);
        EXPECT_EQ(offerJoinLink(event), std::optional<std::string>(link)) << link;
    }
    // The choice is made by scheme, so even a conference application's own scheme gets no Join.
    for (const char* link : {"file:///etc/passwd", "x-proto:1", "javascript:alert(1)", "zoommtg://x/join"}) {
        event.videoURL = platform::URL::fromString(link);
        EXPECT_EQ(offerJoinLink(event), std::nullopt) << link;
    }
}

InlineMarkup text(const char* characters) {
    return InlineMarkup{InlineMarkup::Kind::text, characters, "", {}};
}

// The label lives in the children and not in the characters, so it can carry styles of its own.
InlineMarkup link(const char* destination, std::vector<InlineMarkup> children) {
    return InlineMarkup{InlineMarkup::Kind::link, "", destination, std::move(children)};
}

TEST(NotesLinksTest, OnlyWebAndMailTargetsStayLinks) {
    // A link with another target loses the target but keeps its label as plain text.
    std::vector<NotesRun> runs = notesRuns({
        link("https://x.org", {text("a")}),
        text(" "),
        link("file:///etc/hosts", {text("b")}),
        text(" "),
        link("mailto:a@b", {text("mail")}),
        link("tamsel-chat://citation/0", {text(" c")}),
    });
    // Neighbours with the same style and target join into one run: the space, the unlinked "b" and
    // the next space become " b ". The runs "a" and "mail" stay apart because each has its own
    // target.
    std::vector<NotesRun> expected{
        NotesRun{"a", false, false, false, false, "https://x.org"},
        NotesRun{" b ", false, false, false, false, std::nullopt},
        NotesRun{"mail", false, false, false, false, "mailto:a@b"},
        NotesRun{" c", false, false, false, false, std::nullopt},
    };
    EXPECT_EQ(runs, expected);
}

TEST(NotesLinksTest, RawHtmlAsTypedAndStylesNest) {
    using Kind = InlineMarkup::Kind;
    // Styles add up on the way down the tree: "news" is emphasis inside strong and gets both, and
    // "old" keeps its link inside the strikethrough. An image leaves only its label, without its
    // address, and raw HTML is shown as the characters typed.
    std::vector<NotesRun> runs = notesRuns({
        InlineMarkup{Kind::html, "<img src=x>", "", {}},
        InlineMarkup{
            Kind::strong, "", "", {text("big "), InlineMarkup{Kind::emphasis, "", "", {text("news")}}}},
        InlineMarkup{Kind::code, "x < y", "", {}},
        InlineMarkup{Kind::image, "", "https://tracker.example/p.png", {text("logo")}},
        InlineMarkup{Kind::strikethrough, "", "", {link("https://x.org", {text("old")})}},
    });
    // The four flags are, in order, emphasis, strong, strikethrough and code; the link target
    // comes last.
    std::vector<NotesRun> expected{
        NotesRun{"<img src=x>", false, false, false, false, std::nullopt},
        NotesRun{"big ", false, true, false, false, std::nullopt},
        NotesRun{"news", true, true, false, false, std::nullopt},
        NotesRun{"x < y", false, false, false, true, std::nullopt},
        NotesRun{"logo", false, false, false, false, std::nullopt},
        NotesRun{"old", false, false, true, false, "https://x.org"},
    };
    EXPECT_EQ(runs, expected);
}

} // namespace
} // namespace tamsel::app
