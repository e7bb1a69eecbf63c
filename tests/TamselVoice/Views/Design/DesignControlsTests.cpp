// Glass controls, painted words, the page scroll and the back link, offscreen.
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/AppIcons.h"
#include "TamselVoice/Views/Design/DaylightHeading.h"
#include "TamselVoice/Views/Design/DaylightScroll.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Design/MeetingMarks.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using testing::colorsNear;
using testing::renderedWidget;

// GoogleTest builds a new fixture for each test, so the application exists before the test body
// makes its first widget; Qt cannot construct a QWidget without one. TZ is UTC so that hours from
// controlsHour read the same on each machine.
class DesignControlsTest : public ::testing::Test {
protected:
    DesignControlsTest() {
        testing::ensureOffscreenApplication();
        environment_.set("TZ", "UTC");
    }
    tamsel::testing::ScopedEnvironment environment_;
};

// The base is midnight UTC and 1800 seconds make it half past: hour 18 gives 1797465600 + 64800 +
// 1800, which is 18:30. Half past keeps the tests away from the edges between hours.
platform::Date controlsHour(int hour) {
    return platform::Date::fromSecondsSince1970(1797465600.0 + hour * 3600.0 + 1800);
}

TEST_F(DesignControlsTest, CapsuleOpacityFollowsEnabledAndPressed) {
    CapsuleButton button("Save", false);
    EXPECT_DOUBLE_EQ(button.drawnOpacity(), 1);
    button.setDown(true);
    EXPECT_DOUBLE_EQ(button.drawnOpacity(), 0.7);
    // Disabling a pressed button gives the disabled value alone: 0.4, not the pressed 0.7 and not
    // their product 0.28.
    button.setEnabled(false);
    EXPECT_DOUBLE_EQ(button.drawnOpacity(), 0.4);
    button.setDown(false);
    EXPECT_DOUBLE_EQ(button.drawnOpacity(), 0.4);
    EXPECT_EQ(button.sizeHint().height(), 28);
}

TEST_F(DesignControlsTest, TheStageCapsuleIsTheSameInBothAppearances) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QWidget window;
        // The appearance is set on the window before the button is made, so the button can learn
        // of it only through its parent. The window owns the button and deletes it at the end of
        // each pass.
        ThemeEnvironment::setAppearance(&window, appearance);
        auto* button = new CapsuleButton("Go", true, &window);
        button->resize(80, 28);
        QImage image = renderedWidget(*button);
        // Beside the text, inside the capsule: the stage fill.
        EXPECT_TRUE(colorsNear(image.pixelColor(8, 14), QColor(0x34, 0x34, 0x37))) << int(appearance);
        // The label is white somewhere in the middle.
        int whitest = 0;
        // Where the letters fall depends on the font, so the middle row is searched for its
        // lightest pixel instead of one fixed point being read. The fill has a lightness of about
        // 53, so a value over 200 has to come from the label.
        for (int x = 20; x < 60; ++x) {
            whitest = std::max(whitest, image.pixelColor(x, 14).lightness());
        }
        EXPECT_GT(whitest, 200) << int(appearance);
    }
}

TEST_F(DesignControlsTest, SegmentsAndBarsHaveTheirSizes) {
    EXPECT_EQ(GlassSegment(true, "Day", false).sizeHint().height(), 26);
    EXPECT_EQ(GlassSegment(false, "Day", true).sizeHint().height(), 28);
    // The expected pixels fit bars 2 wide at x 0, 4 and 8, which gives a width of 10, under a
    // height of 8 taken from the tallest. Shorter bars are centred: the bar of 3 covers about y
    // 2.5 to 5.5, so y 4 has ink and y 1 has none.
    BarsGlyph bars({3, 8, 5}, Qt::black);
    EXPECT_EQ(bars.sizeHint(), QSize(10, 8));
    // The render takes the widget's current size, so the glyph must have its hinted size before
    // pixels are read.
    bars.resize(bars.sizeHint());
    QImage image = renderedWidget(bars);
    auto inked = [&](int x, int y) { return image.pixelColor(x, y).alpha() > 128; };
    EXPECT_TRUE(inked(0, 4));
    EXPECT_FALSE(inked(0, 1));
    EXPECT_FALSE(inked(2, 4));
    EXPECT_TRUE(inked(4, 0));
    EXPECT_TRUE(inked(4, 7));
    EXPECT_TRUE(inked(8, 4));
    EXPECT_FALSE(inked(8, 0));
    // An empty list has no tallest bar and no gaps, and must give a zero size.
    EXPECT_EQ(BarsGlyph({}, Qt::black).sizeHint(), QSize(0, 0));
}

TEST_F(DesignControlsTest, PaintedWordsAreWhiteWithAShadowOverDarkPictures) {
    // 18:30 has a dark picture behind the words and 10:30, further down, a light one; only the
    // hour differs between the two headings.
    DaylightHeading golden("Meetings", "Today", controlsHour(18));
    EXPECT_EQ(golden.titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The tolerance allows for alpha being stored in steps: 0.78 in 8 bits is 199/255, about
    // 0.7804.
    EXPECT_NEAR(golden.subtitleLabel()->palette().color(QPalette::WindowText).alphaF(), 0.78, 0.01);
    // The cast gives null both for no effect and for an effect of another kind, so the assertion
    // has to come before the shadow is used.
    auto* shadow = dynamic_cast<QGraphicsDropShadowEffect*>(golden.titleLabel()->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_NEAR(shadow->color().alphaF(), 0.65, 0.01);
    EXPECT_EQ(shadow->offset(), QPointF(0, 1));

    QWidget contrast;
    // Increased contrast is set on the parent before the heading is built, and turns the
    // subtitle's 0.78 into full opacity.
    ThemeEnvironment::setIncreasedContrast(&contrast, true);
    auto* strong = new DaylightHeading("Meetings", "Today", controlsHour(18), &contrast);
    EXPECT_DOUBLE_EQ(strong->subtitleLabel()->palette().color(QPalette::WindowText).alphaF(), 1.0);

    // Over the light picture the words take the theme's own text colours and carry no shadow
    // effect at all.
    DaylightHeading morning("Meetings", "Today", controlsHour(10));
    EXPECT_EQ(morning.titleLabel()->palette().color(QPalette::WindowText),
              Palette::t1.resolve(Appearance::light));
    EXPECT_EQ(morning.subtitleLabel()->palette().color(QPalette::WindowText),
              Palette::t2.resolve(Appearance::light));
    EXPECT_EQ(morning.titleLabel()->graphicsEffect(), nullptr);
}

TEST_F(DesignControlsTest, TheScrollColumnIsInsetLimitedAndAtLeastThePaintTall) {
    auto* column = new QWidget;
    column->setMinimumHeight(40);
    // An expanding column takes whatever width it is offered. From x 68 there are 1332 points left
    // of the 1400, so a width of 960 shows the limit at work. Its minimum height of 40 is likewise
    // far below the 360 expected of the content.
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    DaylightScroll scroll(SidebarSection::home, controlsHour(12), 360, 24, 0, 40, 60, column);
    scroll.resize(1400, 600);
    scroll.show();
    // Layouts settle while events are processed, so positions are read only after this.
    QApplication::processEvents();
    EXPECT_EQ(column->x(), 68);
    EXPECT_EQ(column->y(), 24);
    EXPECT_EQ(column->width(), 960);
    EXPECT_GE(scroll.widget()->height(), 360);
    // The fade lies over the bottom of the viewport, and without this attribute it would take
    // clicks meant for the content beneath it.
    EXPECT_TRUE(scroll.bottomFadeView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(scroll.bottomFadeView()->height(), 60);
    EXPECT_EQ(scroll.bottomFadeView()->geometry().bottom(), scroll.viewport()->geometry().bottom());

    QWidget container;
    ThemeEnvironment::setDaylightInset(&container, 24);
    auto* narrow = new QWidget;
    auto* inner =
        new DaylightScroll(SidebarSection::home, controlsHour(12), 100, 0, 0, 0, 0, narrow, &container);
    container.resize(500, 300);
    inner->resize(500, 300);
    container.show();
    QApplication::processEvents();
    EXPECT_EQ(narrow->x(), 24);
    // This comes to 428, well below the limit of 960, so here the column follows the window's
    // width.
    EXPECT_EQ(narrow->width(), 500 - 24 - 48);
}

TEST_F(DesignControlsTest, TheBackLinkAnswersItsShortcuts) {
    // The actions capture these locals by reference. They are declared before the window so that
    // they outlive the navigation it owns.
    int backs = 0;
    std::vector<int> asked;
    std::vector<WindowSelection> opened;
    const platform::UUID next = platform::UUID::random();
    DetailNavigation::Actions actions{
        [&] { ++backs; },
        [&](int offset) -> std::optional<WindowSelection> {
            asked.push_back(offset);
            // Only the step forward has a target. The step back is still asked for, which is why
            // two offsets are recorded below but one selection opened.
            return offset > 0 ? std::optional(WindowSelection::meeting(next)) : std::nullopt;
        },
        [&](const WindowSelection& selection) { opened.push_back(selection); },
    };
    QWidget window;
    auto* navigation = new DetailNavigation("Dictations", actions, controlsHour(10), &window);
    window.show();
    window.activateWindow();
    // Qt delivers window shortcuts only in the active window, so the keys must wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(navigation->title(), "Dictations");
    QTest::keyClick(&window, Qt::Key_BracketLeft, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(&window, Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(asked, (std::vector<int>{-1, 1}));
    EXPECT_EQ(opened, (std::vector<WindowSelection>{WindowSelection::meeting(next)}));
    // The button runs the same action as Ctrl+[, taking the count from 1 to 2.
    navigation->backButton()->click();
    EXPECT_EQ(backs, 2);
}

TEST_F(DesignControlsTest, IconsFallBackToTheirWells) {
    QWidget* source = makeMeetingSourceIcon("No Such Call App");
    auto* well = dynamic_cast<IconWell*>(source);
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->symbol(), "person.2.fill");
    EXPECT_EQ(well->width(), 16);
    QWidget* target = makeDictationTargetIcon(std::nullopt, 20);
    ASSERT_NE(dynamic_cast<IconWell*>(target), nullptr);
    EXPECT_EQ(dynamic_cast<IconWell*>(target)->symbol(), "text.cursor");
    // An application identifier gives an AppIcon, while a missing one gives the text cursor well
    // above.
    QWidget* app = makeDictationTargetIcon("com.example.fooBar", 20);
    EXPECT_NE(dynamic_cast<AppIcon*>(app), nullptr);
    // The widgets were made without a parent, so the test owns them and deletes them itself.
    delete source;
    delete target;
    delete app;
}

} // namespace
} // namespace tamsel::app
