// Palette inks set once follow the appearance set on an ancestor later.
#include "TamselVoice/Theme/ThemeInk.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include "Platform/Foundation/Date.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/PaintedWords.h"
#include "TamselVoice/Views/Pages/PageText.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

// WindowText is the palette role a QLabel draws plain text with, so this reads the colour without
// rendering anything.
QColor ink(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

// Scales the alpha the colour already has instead of replacing it: an opaque ink at 0.5 ends at
// 0.5, and one at 0.5 would end at 0.25.
QColor faded(QColor colour, double opacity) {
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

class ThemeInkTest : public ::testing::Test {
protected:
    // Qt needs an application object before the first QWidget is built, and the test bodies build
    // theirs right away.
    void SetUp() override { testing::ensureOffscreenApplication(); }
};

TEST_F(ThemeInkTest, PageLabelsTakeTheAppearanceSetOnTheirWindowAfterTheyWereBuilt) {
    QWidget window;
    QLabel* title = pageLabel("Title", QFont(), Palette::t1, &window);
    // The opacity of 0.5 belongs to the label and must be applied again to the new colour when the
    // appearance changes, which the check against faded() shows.
    QLabel* note = elidedPageLabel("Note", QFont(), Palette::t2, &window, 0.5);
    // Nothing has set an appearance yet, so the label starts out with the light ink.
    EXPECT_EQ(ink(title), Palette::t1.resolve(Appearance::light));

    ThemeEnvironment::setAppearance(&window, Appearance::dark);
    EXPECT_EQ(ink(title), Palette::t1.resolve(Appearance::dark));
    EXPECT_EQ(ink(note), faded(Palette::t2.resolve(Appearance::dark), 0.5));

    ThemeEnvironment::setAppearance(&window, Appearance::light);
    EXPECT_EQ(ink(title), Palette::t1.resolve(Appearance::light));
}

// The page has no parent when its label is made, so the label cannot see the dark window and takes
// the light ink. Joining the window and being rendered must correct it without another call to set
// the colour.
TEST_F(ThemeInkTest, ALabelBuiltBeforeItSatInItsWindowShowsTheWindowsAppearance) {
    QWidget window;
    ThemeEnvironment::setAppearance(&window, Appearance::dark);
    auto* page = new QWidget();
    QLabel* title = pageLabel("Title", QFont(), Palette::t1, page);
    ASSERT_EQ(ink(title), Palette::t1.resolve(Appearance::light));

    // From here on the window owns the page and deletes it along with its label.
    page->setParent(&window);
    window.resize(200, 100);
    page->resize(200, 100);
    testing::renderedWidget(window);
    EXPECT_EQ(ink(title), Palette::t1.resolve(Appearance::dark));
}

// Counts the palette changes a widget takes: each one asks for another paint.
class PaletteChanges : public QObject {
public:
    int count = 0;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) {
            ++count;
        }
        // False lets the event go on to the label, so counting does not change how it behaves.
        return false;
    }
};

TEST_F(ThemeInkTest, PaintingAnInkedLabelLeavesItsPaletteAlone) {
    // A palette changed as a label paints asks for the next paint: a window at rest would never stop
    // drawing.
    QWidget window;
    ThemeEnvironment::setAppearance(&window, Appearance::dark);
    window.resize(200, 100);
    QLabel* title = pageLabel("Title", QFont(), Palette::t1, &window);
    QLabel* field = pageLabel("Typed", QFont(), Palette::t2, &window);
    // The field was built with the t2 ink and is then given t1 through setTyped, so both ways of
    // setting an ink are watched while painting.
    ThemeInk::setTyped(field, Palette::t1);
    window.show();
    // The first render comes before the filters are installed, so palette changes that belong to
    // showing the window are not counted.
    testing::renderedWidget(window);
    PaletteChanges changes;
    title->installEventFilter(&changes);
    field->installEventFilter(&changes);

    for (int round = 0; round < 3; ++round) {
        title->repaint();
        field->repaint();
        testing::renderedWidget(window);
    }
    EXPECT_EQ(changes.count, 0);
    // Shows that the count of zero was reached with the dark ink in place, and not because the
    // label never took it.
    EXPECT_EQ(ink(title), Palette::t1.resolve(Appearance::dark));
}

TEST_F(ThemeInkTest, ALabelMovedIntoAWindowOfAnotherLookTakesItWhenShown) {
    QWidget light;
    QWidget dark;
    ThemeEnvironment::setAppearance(&dark, Appearance::dark);
    auto* page = new QWidget(&light);
    QLabel* title = pageLabel("Title", QFont(), Palette::t1, page);
    light.show();
    ASSERT_EQ(ink(title), Palette::t1.resolve(Appearance::light));

    page->setParent(&dark);
    // setParent hides a widget, so the page must be shown again explicitly; showing the window
    // alone would leave it hidden.
    page->show();
    dark.show();
    EXPECT_EQ(ink(title), Palette::t1.resolve(Appearance::dark));
}

// The nearest ancestor with an appearance of its own decides. Setting the window to light must not
// pass through the dark panel to the label inside.
TEST_F(ThemeInkTest, APanelWithItsOwnAppearanceKeepsItWhenTheWindowChanges) {
    QWidget window;
    auto* panel = new QWidget(&window);
    ThemeEnvironment::setAppearance(panel, Appearance::dark);
    QLabel* inside = pageLabel("Inside", QFont(), Palette::t1, panel);
    EXPECT_EQ(ink(inside), Palette::t1.resolve(Appearance::dark));

    ThemeEnvironment::setAppearance(&window, Appearance::light);
    EXPECT_EQ(ink(inside), Palette::t1.resolve(Appearance::dark));
}

TEST_F(ThemeInkTest, WordsOnTheDaysPaintKeepThePaintsColourNotThePaletteInk) {
    QWidget window;
    ThemeEnvironment::setAppearance(&window, Appearance::dark);
    QLabel* title = pageLabel("Title", QFont(), Palette::t1, &window);
    // In the dark appearance the words always stand on the paint, in white.
    PaintedWords::apply(title, platform::Date::now(), false);
    ASSERT_EQ(ink(title), QColor(Qt::white));

    // Sets the same appearance again to make the inks refresh. White must remain; a return to the
    // palette ink would give 0xECEFF0, which is close to white but not equal.
    ThemeEnvironment::setAppearance(&window, Appearance::dark);
    EXPECT_EQ(ink(title), QColor(Qt::white));
}

} // namespace
} // namespace tamsel::app
