/*
 * Checks how the app settles on light or dark and on standard or increased contrast. The fixture
 * gives each test a private D-Bus bus, and a fake settings portal answers on it only where the
 * test starts one, so the tests without it cover a desktop that has none. A changed value travels
 * from the fake over the bus to PortalAppearance and on to AppAppearance, and arrives while the
 * test processes events. The last tests need no bus: they cover theme names, stored settings and
 * the colours of a drawn menu.
 */
#include "TamselVoice/App/AppAppearance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QImage>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Desktop/Portal/PortalAppearance.h"
#include "TamselVoice/Theme/Palette.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ProcessEventsUntil.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/WaitUntil.h"
#include "tests/TamselVoice/App/FakeSettingsPortal.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

// The portal is not started in SetUp, so that a test can do without one or choose what it first
// answers.
class AppAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureOffscreenApplication();
        TAMSEL_START_OR_SKIP(bus_, tamsel::testing::PrivateBus);
        static std::atomic<int> connections = 0;
        // Qt keeps bus connections by name and returns the existing one for a name in use, so each
        // test takes a new number to reach its own bus.
        clientName_ = QStringLiteral("appearance-client-%1").arg(++connections);
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), clientName_);
        ASSERT_TRUE(connection.isConnected());
        portal_ = std::make_shared<platform::PortalAppearance>(connection);
        // GTK's theme override would answer the contrast question before the portal's theme name.
        environment_.unset("GTK_THEME");
    }

    void TearDown() override {
        // The app-wide choice outlives the test; later tests draw at standard contrast.
        ThemeEnvironment::setAppIncreasedContrast(false);
        // The portal reader lets go of its connection before that connection is closed by name.
        portal_.reset();
        // The name is still empty when SetUp ended before the connection was made.
        if (!clientName_.isEmpty()) {
            QDBusConnection::disconnectFromBus(clientName_);
        }
        fake_.reset();
    }

    // `scheme` is the portal's colour preference: 1 asks for dark, 2 for light, and 0 states no
    // preference, which these tests expect to look light.
    void startFake(unsigned scheme) {
        fake_ = FakeSettingsPortal::start(bus_->address(), scheme);
        ASSERT_NE(fake_, nullptr);
    }

    tamsel::testing::ScopedEnvironment environment_;
    std::unique_ptr<tamsel::testing::PrivateBus> bus_;
    std::unique_ptr<FakeSettingsPortal> fake_;
    QString clientName_;
    std::shared_ptr<platform::PortalAppearance> portal_;
};

// Asked at once, or ahead on a thread of its own as the launch asks, which has ended when the changes come.
class AppAppearanceFollowTest : public AppAppearanceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AppAppearanceFollowTest, TheSystemSettingStartsDarkFromThePortalAndFollowsItsChanges) {
    startFake(1);
    if (GetParam()) {
        // The join makes sure that the answers are in and the thread is gone before AppAppearance
        // asks, so following the later changes cannot depend on that thread.
        std::thread([this] { portal_->askAhead(); }).join();
    }
    AppAppearance appearance(SettingsWindow::Appearance::system, portal_);
    EXPECT_EQ(appearance.current(), Appearance::dark);

    std::vector<Appearance> changes;
    appearance.onChange([&](Appearance next) { changes.push_back(next); });
    fake_->setScheme(2);
    // The change comes as a D-Bus signal, so events have to be processed before the callback can
    // run.
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return !changes.empty(); }));
    // Comparing the whole list also shows that the first change was reported once and not
    // repeated.
    EXPECT_EQ(changes, std::vector<Appearance>{Appearance::light});
    fake_->setScheme(1);
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(appearance.current(), Appearance::dark);
}

// Bool() runs the test twice, with false for asking at once and true for asking ahead.
INSTANTIATE_TEST_SUITE_P(AskedAheadOrNot, AppAppearanceFollowTest, ::testing::Bool());

TEST_F(AppAppearanceTest, ALightOrDarkSettingWinsOverThePortal) {
    startFake(1);
    // Each fixed setting meets a portal that would lead to the other look: light against scheme 1,
    // then dark against scheme 0.
    AppAppearance light(SettingsWindow::Appearance::light, portal_);
    EXPECT_EQ(light.current(), Appearance::light);
    fake_->setScheme(0);
    AppAppearance dark(SettingsWindow::Appearance::dark, portal_);
    EXPECT_EQ(dark.current(), Appearance::dark);
}

TEST_F(AppAppearanceTest, WithoutAPortalTheSystemLooksLight) {
    // Nothing answers for the portal on this bus, so the system setting has to settle on light by
    // itself.
    AppAppearance appearance(SettingsWindow::Appearance::system, portal_);
    EXPECT_EQ(appearance.current(), Appearance::light);
    EXPECT_FALSE(portal_->prefersDark());
}

TEST_F(AppAppearanceTest, AppearanceAskedAheadOnAnotherThreadIsTheOneTheFirstQuestionsTake) {
    startFake(1);
    fake_->setContrast(1);
    // Asked where the launch asks, on a thread of its own, and answered before the desktop changes.
    std::thread([this] { portal_->askAhead(); }).join();
    // The values may change only after the portal has served the reads made ahead; otherwise those
    // could already return the new values and the test would prove nothing.
    ASSERT_TRUE(tamsel::testing::waitUntil([&] { return fake_->reads() == 4; }));
    fake_->setScheme(0);
    fake_->setContrast(0);
    AppAppearance appearance(SettingsWindow::Appearance::system, portal_);
    // The portal now says 0 for both, so dark and increased contrast can only come from the
    // answers fetched ahead.
    EXPECT_EQ(appearance.current(), Appearance::dark);
    EXPECT_TRUE(appearance.increasedContrast());
    // Those answers are spent: the next questions ask the portal again.
    EXPECT_FALSE(portal_->prefersDark());
    EXPECT_FALSE(portal_->prefersHigherContrast());
    // The count was 4 after asking ahead and the two questions above add one read each, so
    // creating AppAppearance added none.
    EXPECT_EQ(fake_->reads(), 6);
}

TEST_F(AppAppearanceTest, WithoutAPortalAppearanceAskedAheadFallsBackToLightAndStandardContrast) {
    // Asking ahead must come back without an answer here too, and leave the defaults in place.
    portal_->askAhead();
    AppAppearance appearance(SettingsWindow::Appearance::system, portal_);
    EXPECT_EQ(appearance.current(), Appearance::light);
    EXPECT_FALSE(appearance.increasedContrast());
}

TEST_F(AppAppearanceTest, IncreasedContrastFollowsThePortalsContrastKeyOnEveryWindow) {
    startFake(0);
    fake_->setContrast(1);
    // The portal's theme name says nothing while it has the contrast key.
    fake_->setGtkTheme("HighContrast");
    AppAppearance appearance(SettingsWindow::Appearance::system, portal_);
    EXPECT_TRUE(appearance.increasedContrast());
    // This window makes no choice of its own, so it shows the app-wide value.
    QWidget window;
    EXPECT_TRUE(ThemeEnvironment::increasedContrast(&window));

    fake_->setContrast(0);
    // The theme name is still HighContrast, so reaching standard contrast shows that the portal's
    // key decides.
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return !appearance.increasedContrast(); }));
    EXPECT_FALSE(ThemeEnvironment::increasedContrast(&window));
    // A window made after the change has to take the current value as well, and follow the next
    // change.
    QWidget later;
    EXPECT_FALSE(ThemeEnvironment::increasedContrast(&later));
    fake_->setContrast(1);
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return appearance.increasedContrast(); }));
    EXPECT_TRUE(ThemeEnvironment::increasedContrast(&later));
}

TEST_F(AppAppearanceTest, WithoutTheContrastKeyAHighContrastThemeNameCounts) {
    startFake(0);
    fake_->setGtkTheme("HighContrastInverse");
    // The light setting fixes only the colours; contrast still comes from the desktop. No contrast
    // value was set on the fake, so the theme name decides.
    AppAppearance appearance(SettingsWindow::Appearance::light, portal_);
    EXPECT_TRUE(appearance.increasedContrast());
    fake_->setGtkTheme("Adwaita");
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return !appearance.increasedContrast(); }));

    // GTK's own override names the theme GTK applications take.
    environment_.set("GTK_THEME", "HighContrast:dark");
    // The portal's theme is Adwaita by now, so only the override can make this true. The portal
    // reader is asked directly, since changing an environment variable sends no signal.
    EXPECT_TRUE(portal_->prefersHigherContrast());
}

TEST_F(AppAppearanceTest, WithoutAPortalTheContrastIsStandard) {
    AppAppearance appearance(SettingsWindow::Appearance::system, portal_);
    EXPECT_FALSE(appearance.increasedContrast());
    QWidget window;
    EXPECT_FALSE(ThemeEnvironment::increasedContrast(&window));
    // A window's own choice wins over the app's.
    ThemeEnvironment::setIncreasedContrast(&window, true);
    EXPECT_TRUE(ThemeEnvironment::increasedContrast(&window));
}

TEST(AppAppearanceContrastThemeTests, HighContrastThemesAreKnownByName) {
    struct Case {
        const char* name;
        bool highContrast;
    };
    // The accepted names differ in case, in separators and in what stands around the two words;
    // "Contrast" alone is not enough.
    for (const Case& item :
         {Case{"HighContrast", true}, Case{"HighContrastInverse", true}, Case{"Adwaita-high-contrast", true},
          Case{"BreezeHighContrast", true}, Case{"high_contrast", true}, Case{"Adwaita", false},
          Case{"Adwaita-dark", false}, Case{"Contrast", false}, Case{"", false}}) {
        EXPECT_EQ(platform::PortalAppearance::isHighContrastThemeName(item.name), item.highContrast)
            << item.name;
    }
}

TEST(AppAppearanceSettingTests, TheStoredSettingReadsExactlyAndFallsBackToSystem) {
    struct Case {
        std::optional<std::string> stored;
        SettingsWindow::Appearance appearance;
        SettingsWindow::RecordingIndicator indicator;
    };
    // The same string is stored under both keys, so each row also shows that a value of one
    // setting means nothing to the other: "notch" picks the indicator and leaves the appearance at
    // system. "Dark" falls back because case counts.
    const std::vector<Case> cases = {
        {std::nullopt, SettingsWindow::Appearance::system, SettingsWindow::RecordingIndicator::pill},
        {"light", SettingsWindow::Appearance::light, SettingsWindow::RecordingIndicator::pill},
        {"dark", SettingsWindow::Appearance::dark, SettingsWindow::RecordingIndicator::pill},
        {"Dark", SettingsWindow::Appearance::system, SettingsWindow::RecordingIndicator::pill},
        {"notch", SettingsWindow::Appearance::system, SettingsWindow::RecordingIndicator::notch},
    };
    tamsel::testing::TemporaryDirectory directory;
    for (const Case& item : cases) {
        // Each case has its own file, so no value stays over from the one before; without a stored
        // value nothing is written and the load meets no key.
        platform::UserDefaults defaults(directory.path() / (item.stored.value_or("none") + ".json"));
        if (item.stored) {
            defaults.set(SettingsWindow::appearanceKey, *item.stored);
            defaults.set(SettingsWindow::recordingIndicatorKey, *item.stored);
        }
        EXPECT_EQ(SettingsWindow::Appearance::load(defaults), item.appearance)
            << item.stored.value_or("none");
        EXPECT_EQ(SettingsWindow::RecordingIndicator::load(defaults), item.indicator)
            << item.stored.value_or("none");
    }
}

// The darkest colour within `area` of `image`, by the sum of its channels.
QColor darkest(const QImage& image, const QRect& area) {
    QColor found = Qt::white;
    // QRect's bottom and right are the last row and column inside it, hence the inclusive bounds.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor here = image.pixelColor(x, y);
            if (here.red() + here.green() + here.blue() < found.red() + found.green() + found.blue()) {
                found = here;
            }
        }
    }
    return found;
}

TEST(AppAppearancePaletteTest, AQtDrawnMenuDrawsADisabledItemInTheDisabledInk) {
    ensureOffscreenApplication();
    // The palette belongs to the whole application, so it is put back after the picture is taken
    // and later tests do not draw with this one.
    const QPalette before = QApplication::palette();
    AppAppearance::apply(Appearance::light);
    // Fusion draws the menu from the palette, whatever the desktop's style. setStyle takes no
    // ownership, so the style is declared before the menu and outlives it.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QMenu menu;
    menu.setStyle(fusion.get());
    QAction* enabled = menu.addAction(QStringLiteral("Settings\u2026"));
    QAction* disabled = menu.addAction(QStringLiteral("Check for Updates\u2026"));
    disabled->setEnabled(false);
    // The menu needs its final size before it is grabbed, so that the item rectangles fit the
    // picture.
    menu.adjustSize();
    const QImage image = menu.grab().toImage();
    // Text in the light look is darker than its background and its smoothed edges are paler than
    // the strokes, so the darkest pixel of an item is its ink.
    const QColor enabledInk = darkest(image, menu.actionGeometry(enabled));
    const QColor disabledInk = darkest(image, menu.actionGeometry(disabled));
    QApplication::setPalette(before);

    EXPECT_EQ(enabledInk, QColor(Palette::t1.resolve(Appearance::light))) << enabledInk.name().toStdString();
    EXPECT_EQ(disabledInk, QColor(Palette::t3.resolve(Appearance::light)))
        << disabledInk.name().toStdString();
}

} // namespace
} // namespace tamsel::app::testing
