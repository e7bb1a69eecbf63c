// The real app on a private X server over a store holding a meeting and its chat: the answers panel
// opened from the ask bar, Escape, a transcript chip that closes it and shows the cited turn on the
// Transcript tab, and typing in the sidebar's field, which leaves the page for the search.
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <QImage>
#include <QRect>

#include "Platform/Foundation/Date.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/TamselVoice/Support/AppProgramTest.h"

#include <X11/keysym.h>

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;

constexpr unsigned long chatPage = 0xF5F6F4;

class ChatProgramTest : public AppProgramTest {
protected:
    // A meeting of two turns, the second at 0:10, and one answered question citing that moment.
    void seed() {
        tamsel::testing::StoreBuilder builder(dataFolder());
        const Meeting meeting =
            builder.meeting("Weekly sync", platform::Date::now().addingSeconds(-3600), 600);
        builder.say(meeting, Segment::Channel::others, {"Welcome everyone"}, 0);
        builder.say(meeting, Segment::Channel::you, {"We ship on Friday"}, 10'000);
        MeetingChat chat =
            MeetingChat::make(meeting.id, MeetingChat::Kind::question, "When do we ship?", {}, 30'000);
        chat.state = MeetingChat::State::answered;
        chat.answer = "We ship on Friday [0:10].";
        builder.store().insertChat(chat, std::nullopt);
        builder.store().updateChat(chat);
    }

    // Pixels of `area` that are not the page colour: text or a fill drawn there.
    static int chatInk(const QImage& picture, const QRect& area) {
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                ink += (picture.pixel(x, y) & 0xFFFFFF) != chatPage ? 1 : 0;
            }
        }
        return ink;
    }
};

TEST_F(ChatProgramTest, TheAnswersOpenWithChipsAChipShowsTheTurnAndTypingInTheSidebarSearches) {
    seed();
    launch();
    // The main window, at the screen's corner: its points are the screen's.
    std::optional<ShownWindow> shown;
    ASSERT_TRUE(waitUntil([&] {
        return (shown = shownWindow("Tamsel Voice", 1440)).has_value() && shown->height == 900;
    })) << appErrors();
    const unsigned long window = shown->id;
    ASSERT_TRUE(waitUntil([&] { return pixel(window, 1400, 500) == chatPage; }, 5s));
    focus(window);
    const QRect historyRow(20, 355, 180, 30);

    // Meetings in the sidebar shows the history; its row opens the meeting, tinted and checked.
    click(100, 209);
    ASSERT_TRUE(waitUntil([&] { return chatInk(screenshot("chat-1-meetings"), historyRow) > 20; }, 5s));
    click(100, 372);
    ASSERT_TRUE(waitUntil([&] { return pixel(window, 190, 372) != chatPage; }, 5s));
    std::this_thread::sleep_for(500ms);
    // Where the Transcript tab shows the cited turn, "We ship on Friday", the Notes tab shows nothing.
    const QRect citedTurn(355, 488, 150, 20);
    EXPECT_EQ(chatInk(screenshot("chat-2-meeting-page"), citedTurn), 0);

    // "1 answer" at the trailing end of the ask bar's top row opens "Answers" over a dimmed page.
    click(945, 828);
    EXPECT_TRUE(waitUntil([&] { return pixel(window, 1400, 400) != chatPage; }, 5s))
        << std::hex << pixel(window, 1400, 400);
    const QImage answers = screenshot("chat-3-answers");
    EXPECT_EQ(answers.pixel(900, 690) & 0xFFFFFF, 0xFFFFFFU);
    // Escape in the main window closes the panel; the reopen button brings it back.
    type(XK_Escape);
    EXPECT_TRUE(waitUntil([&] { return pixel(window, 1400, 400) == chatPage; }, 5s));
    click(945, 828);
    EXPECT_TRUE(waitUntil([&] { return pixel(window, 1400, 400) != chatPage; }, 5s));

    // The chip of 0:10 closes the panel and shows the Transcript tab.
    click(465, 755);
    EXPECT_TRUE(waitUntil([&] { return pixel(window, 1400, 400) == chatPage; }, 5s))
        << std::hex << pixel(window, 1400, 400);
    EXPECT_TRUE(waitUntil([&] { return chatInk(screenshot("chat-4-transcript"), citedTurn) > 30; }, 5s));

    // Typing in the sidebar's field closes the page and shows the search: the history goes with it.
    type(XK_f, true);
    std::this_thread::sleep_for(300ms);
    typeText("ship");
    EXPECT_TRUE(waitUntil([&] { return chatInk(screenshot("chat-5-search"), historyRow) == 0; }, 5s));
}

} // namespace
} // namespace tamsel::app::testing
