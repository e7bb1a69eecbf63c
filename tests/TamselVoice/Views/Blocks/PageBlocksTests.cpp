// The detail pages' building blocks offscreen: title, meta line, attendees, tabs, capsules, link icon and
// notes links.
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "Platform/Net/LinkOpener.h"
#include "Platform/Testing/FakeLinkOpener.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Design/AppIdentity.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Blocks/Attendees.h"
#include "TamselVoice/Views/Blocks/LiveCapsule.h"
#include "TamselVoice/Views/Blocks/MeetingLinkIcon.h"
#include "TamselVoice/Views/Blocks/MetaLine.h"
#include "TamselVoice/Views/Blocks/NotesLinkLabel.h"
#include "TamselVoice/Views/Blocks/OfferCapsule.h"
#include "TamselVoice/Views/Blocks/PageTabs.h"
#include "TamselVoice/Views/Blocks/PageTitle.h"
#include "TamselVoice/Views/Design/AppIcons.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Indicator/PillButton.h"
#include "tests/Support/TestFiles.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

using testing::renderedWidget;

// 2026-12-17 at 10:00 UTC.
const platform::Date blocksNow = platform::Date::fromSecondsSince1970(1797465600.0 + 10 * 3600.0);

// Fixture for tests that build single blocks at the fixed moment blocksNow. A test may replace the
// process-wide link opener. The destructor clears it even when an ASSERT has left the test body
// early, so no later test sends its links to an old fake.
class PageBlocksTest : public ::testing::Test {
protected:
    PageBlocksTest() {
        // Qt widgets need an application object, so it has to exist before a test body builds its
        // first block.
        testing::ensureOffscreenApplication();
        // Pins local time to UTC, so a text made from a clock time can't depend on the machine's
        // zone.
        environment_.set("TZ", "UTC");
    }
    ~PageBlocksTest() override { platform::LinkOpener::install(nullptr); }

    tamsel::testing::ScopedEnvironment environment_;
};

// Builds a one-hour meeting placed relative to blocksNow, negative minutes lying in the past: -120
// starts at 08:00 and ends at 09:00. Minutes may be fractions, 0.5 being 30 seconds. A null link
// leaves videoURL as the event was constructed, the case of a meeting without a call.
CalendarMeeting blocksEvent(double startsInMinutes, const char* link = nullptr) {
    CalendarMeeting event;
    event.id = "event-1";
    event.title = "Design review";
    event.start = blocksNow.addingSeconds(startsInMinutes * 60);
    event.end = event.start.addingSeconds(3600);
    if (link != nullptr) {
        event.videoURL = platform::URL::fromString(link);
    }
    return event;
}

TEST_F(PageBlocksTest, MetaLineShowsAttendeesOnlyWhenThereAreAndTheIconAloneWithoutAName) {
    MetaLine bare(blocksNow, std::nullopt, {"10:00"}, {}, new QWidget());
    EXPECT_EQ(bare.attendees(), nullptr);
    EXPECT_EQ(bare.nameLabel(), nullptr);
    // Stops here on a wrong count, because the next lines index the first label.
    ASSERT_EQ(bare.timeLabels().size(), 1u);
    EXPECT_EQ(bare.timeLabels()[0]->text(), "10:00");
    EXPECT_EQ(bare.timeLabels()[0]->textFormat(), Qt::PlainText);

    // Each name tries another rule. "Red Oak Grove" gives RG, from the first and last word; "ops"
    // gives a single letter; "4x team" gives T, because the word starting with a digit adds
    // nothing.
    std::vector<std::string> six{"blue harbor", "Red Oak Grove", "ops", "4x team", "+1 555", "<b>Eve</b>"};
    MetaLine full(blocksNow, std::string("Zoom"), {"10:00", "11:00"}, six, new QWidget());
    ASSERT_NE(full.nameLabel(), nullptr);
    EXPECT_EQ(full.nameLabel()->text(), "Zoom");
    ASSERT_NE(full.attendees(), nullptr);
    // Six attendees make only four circles, the first four in order, while the names label still
    // lists all six.
    EXPECT_EQ(full.attendees()->circles(), (std::vector<QString>{"BH", "RG", "O", "T"}));
    EXPECT_EQ(full.attendees()->namesLabel()->text(),
              "blue harbor, Red Oak Grove, ops, 4x team, +1 555, <b>Eve</b>");
    // A QLabel left to detect its format could take "<b>Eve</b>" for markup and show a bold name
    // instead of the typed characters.
    EXPECT_EQ(full.attendees()->namesLabel()->textFormat(), Qt::PlainText);
    // Asked directly, since the fifth attendee has no circle. Without a usable letter the first
    // character is the fallback.
    EXPECT_EQ(Attendees::initials("+1 555"), "+");
}

TEST_F(PageBlocksTest, ALongTitleIsCutToTwoLinesAndTheFieldKeepsItsStyle) {
    QString longTitle;
    // Sixty words of ten characters make 600 characters, far more than two lines can hold at this
    // width.
    for (int word = 0; word < 60; ++word) {
        longTitle += "Quarterly ";
    }
    PageTitle title(longTitle, blocksNow);
    QStringList lines = title.drawnLines(PageTitle::widthLimit);
    ASSERT_EQ(lines.size(), 2);
    // 0x2026 is the ellipsis, which shows that the second line was cut and did not just happen to
    // end there.
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_EQ(title.maximumWidth(), 760);
    EXPECT_EQ(title.textFormat(), Qt::PlainText);
    EXPECT_EQ(title.drawnLines(PageTitle::widthLimit).size(), 2);
    PageTitle shortTitle("Sync", blocksNow);
    EXPECT_EQ(shortTitle.drawnLines(PageTitle::widthLimit), QStringList{"Sync"});
    // The height follows the lines drawn, so a one-line title doesn't reserve room for two.
    EXPECT_LT(shortTitle.heightForWidth(760), title.heightForWidth(760));

    QLineEdit field(longTitle);
    PageTitle::styleField(&field, blocksNow);
    EXPECT_DOUBLE_EQ(Fonts::pixelSize(field.font()), Fonts::pixelSize(title.font()));
    // Qt keeps spacing in 64ths of a pixel.
    EXPECT_NEAR(field.font().letterSpacing(), -0.64, 1.0 / 64);
    EXPECT_EQ(field.font().letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_EQ(field.font(), title.font());
    // The roles differ on purpose: a line edit draws its text with Text, a label with WindowText.
    EXPECT_EQ(field.palette().color(QPalette::Text), title.palette().color(QPalette::WindowText));
}

class PageTabsTest : public tamsel::app::testing::AppStateTest {
protected:
    PageTabsTest() { testing::ensureOffscreenApplication(); }
};

// Two bars share one state and differ only in the live flag. The chosen tab is kept in the state,
// so a click in one bar has to show in the other.
TEST_F(PageTabsTest, LiveBarsStayOrangeAndTheChosenTabFollowsTheState) {
    PageTabs live(state_, true);
    PageTabs still(state_, false);
    Appearance appearance = ThemeEnvironment::appearance(&live);
    EXPECT_EQ(still.barsColor(), Palette::t2.resolve(appearance));
    EXPECT_TRUE(live.segment(PageTab::notes)->chosen());

    QTest::mouseClick(still.segment(PageTab::transcript), Qt::LeftButton);
    EXPECT_EQ(state_.pageTab.get(), PageTab::transcript);
    // The click has already changed the state, but the bars may take it up on a later turn of the
    // event loop. Without this line they could still show the old tab.
    QCoreApplication::processEvents();
    EXPECT_TRUE(live.segment(PageTab::transcript)->chosen());
    EXPECT_FALSE(live.segment(PageTab::notes)->chosen());
    EXPECT_EQ(live.barsColor(), Palette::orange.resolve(appearance));
    EXPECT_EQ(still.barsColor(), Palette::t1.resolve(appearance));
}

TEST_F(PageTabsTest, ClickingTheChosenTabNotifiesNoObserver) {
    PageTabs tabs(state_, false);
    // The read inside the lambda names the value being watched; count() then tells how often a
    // change to it was announced.
    tamsel::app::testing::Notices notices([this] { (void)state_.pageTab.get(); });
    // Notes is the tab chosen at the start, so this click asks for the value already held.
    QTest::mouseClick(tabs.segment(PageTab::notes), Qt::LeftButton);
    EXPECT_EQ(notices.count(), 0);
    QTest::mouseClick(tabs.segment(PageTab::enhanced), Qt::LeftButton);
    EXPECT_EQ(notices.count(), 1);
    QTest::mouseClick(tabs.segment(PageTab::enhanced), Qt::LeftButton);
    EXPECT_EQ(notices.count(), 1);
}

TEST_F(PageBlocksTest, OfferCountdownsAndJoinOnlyForLinksThatOpen) {
    struct Countdown {
        double startsInMinutes;
        const char* text;
    };
    for (const Countdown& item : {
             // Half a minute to either side of the start still reads as now. Beyond that, 90
             // minutes splits into hours and minutes, 120 drops the empty minute part, and 59 has
             // no hour part.
             Countdown{0.5, "Starts now"},
             Countdown{-0.5, "Starts now"},
             Countdown{90, "Starts in 1 hr 30 min"},
             Countdown{-120, "Started 2 hr ago"},
             Countdown{-59, "Started 59 min ago"},
         }) {
        OfferCapsule offer(blocksEvent(item.startsInMinutes), blocksNow, [] {});
        EXPECT_EQ(offer.countdownLabel()->text(), item.text) << item.startsInMinutes;
        // These events have no link, so the Join button is missing altogether rather than
        // disabled.
        EXPECT_EQ(offer.joinButton(), nullptr);
        EXPECT_EQ(offer.recordButton()->text(), "Record");
        EXPECT_EQ(offer.recordButton()->style(), PillButton::Style::primary);
    }

    auto opener = std::make_shared<platform::FakeLinkOpener>();
    // The test keeps its own pointer to the installed fake, to read afterwards what the capsule's
    // click opened.
    platform::LinkOpener::install(opener);
    int recorded = 0;
    OfferCapsule linked(blocksEvent(90, "https://meet.example.com/abc"), blocksNow,
                        [&recorded] { ++recorded; });
    ASSERT_NE(linked.joinButton(), nullptr);
    EXPECT_EQ(linked.joinButton()->style(), PillButton::Style::secondary);
    EXPECT_FALSE(linked.joinButton()->leadingSquare());
    QTest::mouseClick(linked.joinButton(), Qt::LeftButton);
    QTest::mouseClick(linked.recordButton(), Qt::LeftButton);
    EXPECT_EQ(opener->opened(), std::vector<std::string>{"https://meet.example.com/abc"});
    // Read after both clicks, so it also shows that Join doesn't count as recording.
    EXPECT_EQ(recorded, 1);

    OfferCapsule local(blocksEvent(90, "file:///etc/passwd"), blocksNow, [] {});
    EXPECT_EQ(local.joinButton(), nullptr);
    EXPECT_EQ(opener->asked().size(), 1u);
}

TEST_F(PageBlocksTest, CapsulesLookTheSameInALightAndADarkWindow) {
    std::vector<QImage> pictures;
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QWidget window;
        // Set before the capsules are made, so they are built under the appearance being tried.
        ThemeEnvironment::setAppearance(&window, appearance);
        // The window owns both capsules and frees them at the end of each round; only the picture
        // is kept.
        auto* offer = new OfferCapsule(
            blocksEvent(90, "https://x.example"), blocksNow, [] {}, &window);
        auto* live = new LiveCapsule(
            blocksNow, [] {}, &window, [] { return blocksNow.addingSeconds(61); });
        // No layout manages these children, so they must take their own size before the window's
        // width is worked out from them.
        offer->adjustSize();
        live->adjustSize();
        live->move(0, 50);
        window.resize(std::max(offer->width(), live->width()) + 10, 100);
        pictures.push_back(renderedWidget(window));
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    // The stage colour fills the capsule's middle.
    EXPECT_TRUE(
        testing::colorsNear(pictures[0].pixelColor(7, 17), Palette::stage.resolve(Appearance::dark), 6));
}

TEST_F(PageBlocksTest, LiveCapsuleRunsFromMinutesIntoHoursAndStops) {
    // 3599 seconds is 59:59, the last value without an hour part; one more second gives 1:00:00.
    // The capsule's clock reads this variable by reference, so assigning to it moves time.
    platform::Date now = blocksNow.addingSeconds(3599);
    int stops = 0;
    LiveCapsule live(
        blocksNow, [&stops] { ++stops; }, nullptr, [&now] { return now; });
    EXPECT_EQ(live.timeLabel()->text(), "59:59");
    now = now.addingSeconds(1);
    // Called by hand, so the test doesn't wait for a real second to pass.
    live.tick();
    EXPECT_EQ(live.timeLabel()->text(), "1:00:00");
    EXPECT_EQ(live.stopButton()->text(), "Stop");
    EXPECT_TRUE(live.stopButton()->leadingSquare());
    EXPECT_EQ(live.stopButton()->style(), PillButton::Style::secondary);
    QTest::mouseClick(live.stopButton(), Qt::LeftButton);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(live.height(), PillCapsule::capsuleHeight);
}

TEST_F(PageBlocksTest, LinkIconIsTheHandlersIconOrTheCalendarWell) {
    tamsel::testing::IsolatedHome home;
    // Points the system-wide data folders at a path this test never creates, so an application
    // installed on the machine can't become the handler.
    home.environment().set("XDG_DATA_DIRS", (home.home() / "none").string());
    // Both files are needed: this one describes the application, and mimeapps.list makes it the
    // default for https.
    tamsel::testing::writeFile(home.dataHome() / "applications" / "browser.desktop",
                               "[Desktop Entry]\nType=Application\nName=Browser\nIcon=/opt/browser.png\n");
    tamsel::testing::writeFile(home.configHome() / "mimeapps.list",
                               "[Default Applications]\nx-scheme-handler/https=browser.desktop\n");
    // One object serves all four lookups. The last check relies on this, because the answer for
    // the host is remembered here.
    AppIdentity identities;
    std::unique_ptr<QWidget> none(makeMeetingLinkIcon(blocksEvent(5), identities, nullptr));
    auto* well = dynamic_cast<IconWell*>(none.get());
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->symbol(), "calendar");
    EXPECT_EQ(well->size(), QSize(16, 16));

    std::unique_ptr<QWidget> handled(
        makeMeetingLinkIcon(blocksEvent(5, "https://meet.example.com/a"), identities, nullptr));
    EXPECT_NE(dynamic_cast<AppIcon*>(handled.get()), nullptr);
    // No default is registered for this scheme, so a link with a valid form still falls back to
    // the well.
    std::unique_ptr<QWidget> custom(
        makeMeetingLinkIcon(blocksEvent(5, "zoommtg://zoom.us/j"), identities, nullptr));
    EXPECT_NE(dynamic_cast<IconWell*>(custom.get()), nullptr);

    // The host was answered: with the handler gone, its links still show its icon.
    std::filesystem::remove(home.configHome() / "mimeapps.list");
    // The path differs from the first lookup and the host is the same, so the answer is remembered
    // by host and not by full address.
    std::unique_ptr<QWidget> again(
        makeMeetingLinkIcon(blocksEvent(5, "https://meet.example.com/b"), identities, nullptr));
    EXPECT_NE(dynamic_cast<AppIcon*>(again.get()), nullptr);
}

TEST_F(PageBlocksTest, NotesLabelLinksOnlyWhatOpensAndEscapesTheRest) {
    using Kind = InlineMarkup::Kind;
    std::vector<NotesRun> runs = notesRuns({
        InlineMarkup{Kind::link, "", "https://x.org", {InlineMarkup{Kind::text, "a", "", {}}}},
        InlineMarkup{Kind::text, " ", "", {}},
        InlineMarkup{Kind::link, "", "file:///etc/hosts", {InlineMarkup{Kind::text, "b", "", {}}}},
        InlineMarkup{Kind::html, " <img src=x>", "", {}},
    });
    QString markup = NotesLinkLabel::markupOfRuns(runs);
    EXPECT_TRUE(markup.contains("<a href=\"https://x.org\">a</a>")) << markup.toStdString();
    EXPECT_FALSE(markup.contains("file:")) << markup.toStdString();
    // The space, the refused link's text and the html piece join into one plain stretch: " " + "b"
    // + " <img src=x>", with its brackets escaped.
    EXPECT_TRUE(markup.contains(" b &lt;img src=x&gt;")) << markup.toStdString();

    auto opener = std::make_shared<platform::FakeLinkOpener>();
    platform::LinkOpener::install(opener);
    NotesLinkLabel label(runs);
    // With this off, QLabel emits linkActivated instead of opening the address itself, which lets
    // the link go through LinkOpener.
    EXPECT_FALSE(label.openExternalLinks());
    Q_EMIT label.linkActivated("https://x.org");
    EXPECT_EQ(opener->opened(), std::vector<std::string>{"https://x.org"});
}

} // namespace
} // namespace tamsel::app
