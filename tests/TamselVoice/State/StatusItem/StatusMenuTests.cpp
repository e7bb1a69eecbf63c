// What the tray menu shows for the state: the meeting item, the recording mark and the recent dictations.
#include "TamselVoice/State/StatusItem/StatusMenu.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int index = 0; index < count; ++index) {
        text += piece;
    }
    return text;
}

// Without `clean` the dictation has no cleaned text, so its raw text is what the menu has to fall
// back on. The random id never reaches an expectation.
Dictation dictation(std::string raw, std::optional<std::string> clean = std::nullopt) {
    Dictation made;
    made.id = platform::UUID::random();
    made.rawText = std::move(raw);
    made.cleanText = std::move(clean);
    return made;
}

TEST(StatusMenuTests, TitlesAreOneLineOfAtMostSixtyCharacters) {
    struct Case {
        std::string text;
        std::string title;
    };
    // Exactly at the limit, so one more character is the smallest text that must be cut.
    const std::string sixty = repeated("a", 60);
    // "é" as e + U+0301 and a flag: one character each, several bytes.
    const std::string combined = repeated("e\xCC\x81", 59) + "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    // The ellipsis comes on top of the sixty characters kept. Each line break becomes one space,
    // neither trimmed nor merged: "\n\n" gives two spaces, and 31 times "a\n" is 62 characters,
    // cut after the thirtieth "a " with its space kept. `combined` is 59 accented letters and a
    // flag, 60 characters in 185 bytes, so a count of bytes or code points would cut it too early.
    const std::vector<Case> cases = {
        {sixty, sixty},
        {sixty + "b", sixty + "…"},
        {repeated("0123456789", 10), repeated("0123456789", 6) + "…"},
        {combined, combined},
        {combined + "x", combined + "…"},
        {"first line\nsecond line", "first line second line"},
        {"\n\n", "  "},
        {repeated("a\n", 31), repeated("a ", 30) + "…"},
        {"", ""},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(StatusMenu::recentTitle(item.text), item.title) << "text: «" << item.text << "»";
    }
}

TEST(StatusMenuTests, ListsTheFiveNewestByTheirCleanedTextAndPastesThemWhole) {
    std::vector<Dictation> dictations;
    for (int index = 1; index <= 7; ++index) {
        dictations.push_back(
            dictation("raw " + std::to_string(index), "Clean " + std::to_string(index) + "."));
    }
    // The second dictation loses its cleaned text and must be listed as "raw 2".
    dictations[1].cleanText.reset();
    dictations[2] = dictation("one\ntwo", "One.\nTwo.");
    // One character over the limit: the title is cut, while the text to paste keeps all 61.
    dictations[3] = dictation(repeated("x", 61));
    // The list is read from the front as newest first, so "Clean 6." and "Clean 7." drop out.
    const std::vector<StatusMenu::RecentItem> items = StatusMenu::recentItems(dictations);
    const std::vector<StatusMenu::RecentItem> expected = {
        {"Clean 1.", "Clean 1."},    {"raw 2", "raw 2"},
        {"One. Two.", "One.\nTwo."}, {repeated("x", 60) + "…", repeated("x", 61)},
        {"Clean 5.", "Clean 5."},
    };
    EXPECT_EQ(items, expected);
    EXPECT_EQ(StatusMenu::recentItems({dictations.begin(), dictations.begin() + 2}).size(), 2U);
    EXPECT_TRUE(StatusMenu::recentItems({}).empty());
}

TEST(StatusMenuTests, TheMeetingItemAndTheMarkFollowTheActiveMeeting) {
    struct Case {
        std::optional<Meeting::State> meeting;
        StatusMenu::MeetingItem item;
        bool recording;
    };
    // While a meeting is processing, the item offers a start but is disabled, and the recording
    // mark is already gone.
    const std::vector<Case> cases = {
        {std::nullopt, {"Start meeting", true}, false},
        {Meeting::State::recording, {"Stop meeting", true}, true},
        {Meeting::State::processing, {"Start meeting", false}, false},
        {Meeting::State::ready, {"Start meeting", true}, false},
        {Meeting::State::failed, {"Start meeting", true}, false},
    };
    for (const Case& item : cases) {
        std::optional<ActiveMeeting> active;
        if (item.meeting) {
            active = ActiveMeeting{platform::UUID::random(), "Standup", platform::Date::now(), *item.meeting};
        }
        EXPECT_EQ(StatusMenu::meetingItem(active), item.item) << item.item.title;
        EXPECT_EQ(StatusMenu::isRecording(active), item.recording) << item.item.title;
    }
}

} // namespace
} // namespace tamsel::app
