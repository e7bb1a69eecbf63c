// The real app on a private X server over a seeded store: a meeting opened from the home page, its
// Transcript tab, Copy read back from the clipboard with xclip as another program would, and the
// vocabulary page's refusal of a listed word.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <QImage>
#include <QRect>

#include "Platform/Foundation/Date.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/TamselVoice/Support/AppProgramTest.h"

#include <X11/keysym.h>

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;

class DetailPagesProgramTest : public AppProgramTest {
protected:
    // A finished meeting of two turns, one of each side, and one vocabulary entry.
    void seed() {
        tamsel::testing::StoreBuilder builder(dataFolder());
        const Meeting meeting =
            builder.meeting("Weekly sync", platform::Date::now().addingSeconds(-3600), 600);
        builder.say(meeting, Segment::Channel::you, {"Hello everyone"}, 0);
        builder.say(meeting, Segment::Channel::others, {"Thanks for joining"}, 65'000);
        builder.store().replaceSpeakerTurns({SpeakerTurn{0, 60'000, 70'000}}, meeting.id);
        builder.store().insertVocabularyEntry("Quokka", std::nullopt);
    }

    // How many pixels of `area` differ from the page colour: how much is written there.
    static int inkIn(const QImage& picture, const QRect& area) {
        const QRgb page = qRgb(0xF5, 0xF6, 0xF4);
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                if (std::abs(qRed(pixel) - qRed(page)) + std::abs(qGreen(pixel) - qGreen(page)) +
                        std::abs(qBlue(pixel) - qBlue(page)) >
                    60) {
                    ++ink;
                }
            }
        }
        return ink;
    }
};

TEST_F(DetailPagesProgramTest, TheMeetingsTranscriptShowsAndCopyPutsItsMarkdownOnTheClipboard) {
    seed();
    launch();
    // The main window, at the screen's corner: its points are the screen's.
    std::optional<ShownWindow> window;
    ASSERT_TRUE(waitUntil([&] {
        return (window = shownWindow("Tamsel Voice", 1440)).has_value() && window->height == 900;
    })) << appErrors();
    // The home page's "Recent captures" row is drawn.
    ASSERT_TRUE(waitUntil([&] { return inkIn(screenImage(), QRect(300, 485, 300, 30)) > 40; }))
        << appErrors();
    const QImage home = screenshot("program-home");
    // The meeting's row under "Recent captures" opens its page: its tabs stand where the header was.
    click(376, 501);
    ASSERT_TRUE(areaChanges(home, QRect(290, 178, 330, 26)));
    const QImage meeting = screenshot("program-meeting");

    // Its Transcript tab: the turns replace the notes.
    click(565, 191);
    ASSERT_TRUE(areaChanges(meeting, QRect(286, 225, 500, 120)));
    screenshot("program-transcript");

    // "Copy" from the actions menu: past "Meeting info" to the first item of its own.
    click(1376, 46);
    ASSERT_TRUE(waitUntil([&] {
        for (const ShownWindow& popup : shownPopups()) {
            if (popup.y < 120 && popup.x + popup.width > 1200) {
                return true;
            }
        }
        return false;
    }));
    screenshot("program-menu");
    type(XK_Down);
    type(XK_Down);
    type(XK_Return);
    std::string text;
    ASSERT_TRUE(waitUntil([&] { return !(text = clipboard("text/plain")).empty(); }, 5s));
    EXPECT_TRUE(text.starts_with("# Weekly sync\n")) << text;
    for (const char* part : {"**You** (0:00)\nHello everyone", "**Speaker 1** (1:05)\nThanks for joining"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    }
    const std::string html = clipboard("text/html");
    EXPECT_NE(html.find("<h1>Weekly sync</h1>"), std::string::npos) << html;

    // The vocabulary page refuses a word it lists in other letters.
    const QImage copied = screenImage();
    click(109, 285);
    ASSERT_TRUE(areaChanges(copied, QRect(286, 100, 600, 120)));
    const QImage before = screenshot("program-vocabulary");
    click(503, 221);
    typeText(" qUOKKA");
    type(XK_Return);
    const QRect refusal(286, 257, 150, 12);
    EXPECT_TRUE(waitUntil([&] { return inkIn(screenImage(), refusal) > 40; }));
    const QImage after = screenshot("program-vocabulary-refusal");
    // The refusal line appears between the add row and the list, where there was only the page.
    EXPECT_EQ(inkIn(before, refusal), 0);
    EXPECT_GT(inkIn(after, refusal), 40);
}

} // namespace
} // namespace tamsel::app::testing
