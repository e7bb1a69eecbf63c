// The real app's settings card and problem report on a private X server: Ctrl+, opens the general page,
// "Dark" darkens the app at once and is stored, and the about page's report reaches the clipboard and the
// mail program.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/Support/TestFiles.h"
#include "tests/TamselVoice/Support/AppProgramTest.h"

#include <X11/keysym.h>

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* settingsProgramAddress = "help@example.test";
// Where the main window of 1440 × 900 at the screen's corner shows what the test clicks.
constexpr int darkSegmentX = 858;
constexpr int darkSegmentY = 597;
constexpr int aboutRowX = 109;
constexpr int aboutRowY = 874;
constexpr int reportButtonX = 362;
constexpr int reportButtonY = 189;

class SettingsProgramTest : public AppProgramTest {
protected:
    std::filesystem::path defaultsFile() const {
        return home() / "config" / "com.tamselvoice.app.dev" / "defaults.json";
    }

    std::filesystem::path openedLinks() const { return home() / "opened-links"; }

    // The app on a store with one dictation (so that it opens its main window), a support address of
    // its own, and an xdg-open on PATH that writes down what it is handed.
    void launchWithLinkRecorder() {
        tamsel::testing::StoreBuilder builder(dataFolder());
        builder.dictation("hello there", "Hello there.", platform::Date::now());
        std::filesystem::create_directories(defaultsFile().parent_path());
        tamsel::testing::writeFile(defaultsFile(),
                                   nlohmann::json{{"app.supportAddress", settingsProgramAddress}}.dump());
        const std::filesystem::path bin = home() / "bin";
        std::filesystem::create_directories(bin);
        tamsel::testing::writeFile(bin / "xdg-open",
                                   "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + openedLinks().string() + "'\n");
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        launch({"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")});
    }

    std::string storedAppearance() {
        if (!std::filesystem::exists(defaultsFile())) {
            return {};
        }
        const nlohmann::json values =
            nlohmann::json::parse(tamsel::testing::readFile(defaultsFile()), nullptr, false);
        return values.is_object() && values.contains("app.appearance") && values["app.appearance"].is_string()
                   ? values["app.appearance"].get<std::string>()
                   : std::string();
    }
};

TEST_F(SettingsProgramTest, GeneralPageDarkAppearanceAndTheProblemReport) {
    launchWithLinkRecorder();
    std::optional<ShownWindow> shown;
    ASSERT_TRUE(waitUntil([&] {
        return (shown = shownWindow("Tamsel Voice", 1440)).has_value() && shown->height == 900;
    })) << appErrors();
    const unsigned long window = shown->id;
    constexpr unsigned long lightPage = 0xF5F6F4;
    constexpr unsigned long darkPage = 0x17191B;
    const int middle = 500;
    ASSERT_TRUE(waitUntil([&] { return pixel(window, 100, middle) == lightPage; }));

    focus(window);
    type(XK_comma, true);
    ASSERT_TRUE(waitUntil([&] { return pixelNear(pixel(window, 100, middle), 0x7A7B7A); }));
    const QImage general = screenshot("settings-general");
    // The app section is below the fold: the page scrolled to its end shows it.
    scrollDown(shown->x + 720, shown->y + 600, 20);
    EXPECT_TRUE(areaChanges(general, QRect(shown->x + 420, shown->y + 300, 700, 300)));
    screenshot("settings-app-section");

    click(shown->x + darkSegmentX, shown->y + darkSegmentY);
    // The card and the window behind it turn dark at once, and the choice is on disk.
    EXPECT_TRUE(waitUntil([&] { return pixel(window, 720, middle) == darkPage; }))
        << std::hex << pixel(window, 720, middle);
    EXPECT_TRUE(waitUntil([&] { return storedAppearance() == "dark"; }));
    screenshot("settings-dark");

    type(XK_Escape);
    ASSERT_TRUE(waitUntil([&] { return pixel(window, 720, middle) == darkPage; }));
    const QImage settingsGone = screenImage();
    click(shown->x + aboutRowX, shown->y + aboutRowY);
    // The about page replaces the home page's column before its button is clicked.
    ASSERT_TRUE(areaChanges(settingsGone, QRect(shown->x + 300, shown->y + 150, 600, 200))) << appErrors();
    screenshot("about");
    click(shown->x + reportButtonX, shown->y + reportButtonY);

    const std::string expectedStart = std::string("Send to ") + settingsProgramAddress + "\n";
    std::string copied;
    EXPECT_TRUE(waitUntil([&] { return (copied = clipboard()).rfind(expectedStart, 0) == 0; })) << copied;
    std::string link;
    ASSERT_TRUE(waitUntil([&] {
        link = std::filesystem::exists(openedLinks()) ? tamsel::testing::readFile(openedLinks()) : "";
        return !link.empty();
    })) << appErrors();
    ASSERT_EQ(link.back(), '\n');
    link.pop_back();
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(link), QUrl::StrictMode);
    EXPECT_EQ(url.scheme().toStdString(), "mailto");
    EXPECT_EQ(url.path().toStdString(), settingsProgramAddress);
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(),
              copied.substr(expectedStart.size()));
    EXPECT_TRUE(waitUntil([&] { return shownWindow("Tamsel Voice indicator").has_value(); }));
    screenshot("report-notice");
}

} // namespace
} // namespace tamsel::app::testing
