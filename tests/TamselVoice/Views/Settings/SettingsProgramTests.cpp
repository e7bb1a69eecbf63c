// The real app's settings card and problem report on a private X server: Ctrl+, opens the general page,
// "Dark" darkens the app at once and is stored, and the about page's report reaches the clipboard and the
// mail program. Compiled on its own: Xlib's macros would break the other tests of a batch.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Date.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* settingsProgramAddress = "help@example.test";
// Where the main window of 1440 × 900 shows what the test clicks.
constexpr int darkSegmentX = 858;
constexpr int darkSegmentY = 597;
constexpr int aboutRowX = 109;
constexpr int aboutRowY = 874;
constexpr int reportButtonX = 362;
constexpr int reportButtonY = 189;

bool settingsProgramWaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

bool settingsProgramPixelNear(unsigned long actual, unsigned long expected, int tolerance = 4) {
    for (int shift : {0, 8, 16}) {
        const int difference = int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF);
        if (difference > tolerance || difference < -tolerance) {
            return false;
        }
    }
    return true;
}

class SettingsProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        bool missingProgram = false;
        xvfb_ = tamsel::testing::XvfbServer::start({"-screen", "0", "1920x1200x24"}, whyNot, missingProgram);
        if (!xvfb_) {
            if (missingProgram) {
                GTEST_SKIP() << whyNot;
            }
            FAIL() << whyNot;
        }
        bus_ = tamsel::testing::PrivateBus::start(whyNot, missingProgram);
        if (!bus_) {
            if (missingProgram) {
                GTEST_SKIP() << whyNot;
            }
            FAIL() << whyNot;
        }
        display_ = XOpenDisplay(xvfb_->display().c_str());
        ASSERT_NE(display_, nullptr);
        std::filesystem::create_directories(home_.path() / "runtime");
        std::filesystem::permissions(home_.path() / "runtime", std::filesystem::perms::owner_all);
    }

    void TearDown() override {
        if (app_ > 0) {
            tamsel::testing::stopProcess(app_);
        }
        if (display_) {
            XCloseDisplay(display_);
        }
    }

    std::filesystem::path defaultsFile() const {
        return home_.path() / "config" / "com.tamselvoice.app.dev" / "defaults.json";
    }

    std::filesystem::path openedLinks() const { return home_.path() / "opened-links"; }

    // The app on a store with one dictation (so that it opens its main window), a support address of
    // its own, and an xdg-open on PATH that writes down what it is handed.
    void launch() {
        tamsel::testing::StoreBuilder builder(home_.path() / "data" / "com.tamselvoice.app.dev");
        builder.dictation("hello there", "Hello there.", platform::Date::now());
        std::filesystem::create_directories(defaultsFile().parent_path());
        tamsel::testing::writeFile(defaultsFile(),
                                   nlohmann::json{{"app.supportAddress", settingsProgramAddress}}.dump());
        const std::filesystem::path bin = home_.path() / "bin";
        std::filesystem::create_directories(bin);
        tamsel::testing::writeFile(bin / "xdg-open",
                                   "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + openedLinks().string() + "'\n");
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        tamsel::testing::SpawnOptions options;
        options.environment = {
            "HOME=" + home_.path().string(),
            "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin"),
            "XDG_DATA_HOME=" + (home_.path() / "data").string(),
            "XDG_CONFIG_HOME=" + (home_.path() / "config").string(),
            "XDG_STATE_HOME=" + (home_.path() / "state").string(),
            "XDG_CACHE_HOME=" + (home_.path() / "cache").string(),
            "XDG_RUNTIME_DIR=" + (home_.path() / "runtime").string(),
            "DBUS_SESSION_BUS_ADDRESS=" + bus_->address(),
            "DISPLAY=" + xvfb_->display(),
            "QT_QPA_PLATFORM=xcb",
            "REGISTRY_URL=http://127.0.0.1:9",
        };
        options.errorLog = home_.path() / "stderr.log";
        const std::filesystem::path program =
            (platform::executablePath().parent_path() / TAMSEL_VOICE_EXECUTABLE).lexically_normal();
        app_ = tamsel::testing::spawnProcess({program.string()}, options);
        ASSERT_GT(app_, 0);
    }

    // The viewable top-level window of that title, and of that size when one is given.
    std::optional<Window> topLevel(const std::string& title, int width = 0, int height = 0) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::optional<Window> found;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            return found;
        }
        for (unsigned index = 0; index < count && !found; ++index) {
            XWindowAttributes attributes{};
            char* name = nullptr;
            if (XGetWindowAttributes(display_, children[index], &attributes) &&
                attributes.map_state == IsViewable && (width == 0 || attributes.width == width) &&
                (height == 0 || attributes.height == height) &&
                XFetchName(display_, children[index], &name) && name && std::string(name) == title) {
                found = children[index];
            }
            if (name) {
                XFree(name);
            }
        }
        if (children) {
            XFree(children);
        }
        return found;
    }

    unsigned long pixel(Window window, int x, int y) {
        XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) {
            return 0;
        }
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    }

    // The whole screen as a PNG in $TAMSEL_SCREENSHOTS, when that names a folder.
    void screenshot(const std::string& name) {
        const char* folder = std::getenv("TAMSEL_SCREENSHOTS");
        if (!folder || !*folder) {
            return;
        }
        const Window root = DefaultRootWindow(display_);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, root, &attributes);
        XImage* image =
            XGetImage(display_, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (!image) {
            return;
        }
        QImage shot(attributes.width, attributes.height, QImage::Format_RGB32);
        for (int y = 0; y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x) {
                shot.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y) & 0xFFFFFF));
            }
        }
        XDestroyImage(image);
        shot.save(QString::fromStdString((std::filesystem::path(folder) / (name + ".png")).string()));
    }

    void type(KeySym key, bool ctrl) {
        const KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(display_, key);
        if (ctrl) {
            XTestFakeKeyEvent(display_, control, True, CurrentTime);
        }
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (ctrl) {
            XTestFakeKeyEvent(display_, control, False, CurrentTime);
        }
        XFlush(display_);
    }

    // A left click at a point of the window.
    void click(Window window, int x, int y) {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
        XFlush(display_);
        std::this_thread::sleep_for(100ms);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }

    // Turns the mouse wheel down over a point of the window.
    void scrollDown(Window window, int x, int y, int steps) {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
        for (int step = 0; step < steps; ++step) {
            XTestFakeButtonEvent(display_, 5, True, CurrentTime);
            XTestFakeButtonEvent(display_, 5, False, CurrentTime);
        }
        XFlush(display_);
    }

    std::string clipboard() {
        const std::string command =
            "DISPLAY=" + xvfb_->display() + " xclip -selection clipboard -o 2>/dev/null";
        std::string text;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
                text.append(buffer, read);
            }
            ::pclose(pipe);
        }
        return text;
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

    tamsel::testing::TemporaryDirectory home_;
    std::unique_ptr<tamsel::testing::XvfbServer> xvfb_;
    std::unique_ptr<tamsel::testing::PrivateBus> bus_;
    Display* display_ = nullptr;
    pid_t app_ = -1;
};

TEST_F(SettingsProgramTest, GeneralPageDarkAppearanceAndTheProblemReport) {
    launch();
    std::optional<Window> window;
    ASSERT_TRUE(settingsProgramWaitUntil([&] {
        return (window = topLevel("Tamsel Voice", 1440, 900)).has_value();
    })) << tamsel::testing::readFile(home_.path() / "stderr.log");
    constexpr unsigned long lightPage = 0xF5F6F4;
    constexpr unsigned long darkPage = 0x17191B;
    const int middle = 500;
    ASSERT_TRUE(settingsProgramWaitUntil([&] { return pixel(*window, 100, middle) == lightPage; }, 5s));

    XSetInputFocus(display_, *window, RevertToParent, CurrentTime);
    XSync(display_, False);
    type(XK_comma, true);
    ASSERT_TRUE(settingsProgramWaitUntil(
        [&] { return settingsProgramPixelNear(pixel(*window, 100, middle), 0x7A7B7A); }, 5s));
    std::this_thread::sleep_for(500ms);
    screenshot("settings-general");
    // The app section is below the fold: the page scrolled to its end shows it.
    scrollDown(*window, 720, 600, 20);
    std::this_thread::sleep_for(500ms);
    screenshot("settings-app-section");

    click(*window, darkSegmentX, darkSegmentY);
    // The card and the window behind it turn dark at once, and the choice is on disk.
    EXPECT_TRUE(settingsProgramWaitUntil([&] { return pixel(*window, 720, middle) == darkPage; }, 5s))
        << std::hex << pixel(*window, 720, middle);
    EXPECT_TRUE(settingsProgramWaitUntil([&] { return storedAppearance() == "dark"; }, 5s));
    std::this_thread::sleep_for(300ms);
    screenshot("settings-dark");

    type(XK_Escape, false);
    ASSERT_TRUE(settingsProgramWaitUntil([&] { return pixel(*window, 720, middle) == darkPage; }, 5s));
    click(*window, aboutRowX, aboutRowY);
    std::this_thread::sleep_for(800ms);
    screenshot("about");
    click(*window, reportButtonX, reportButtonY);

    const std::string expectedStart = std::string("Send to ") + settingsProgramAddress + "\n";
    std::string copied;
    EXPECT_TRUE(settingsProgramWaitUntil([&] { return (copied = clipboard()).rfind(expectedStart, 0) == 0; }))
        << copied;
    std::string link;
    ASSERT_TRUE(settingsProgramWaitUntil([&] {
        link = std::filesystem::exists(openedLinks()) ? tamsel::testing::readFile(openedLinks()) : "";
        return !link.empty();
    })) << tamsel::testing::readFile(home_.path() / "stderr.log");
    ASSERT_EQ(link.back(), '\n');
    link.pop_back();
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(link), QUrl::StrictMode);
    EXPECT_EQ(url.scheme().toStdString(), "mailto");
    EXPECT_EQ(url.path().toStdString(), settingsProgramAddress);
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(),
              copied.substr(expectedStart.size()));
    EXPECT_TRUE(settingsProgramWaitUntil([&] { return topLevel("Tamsel Voice indicator").has_value(); }, 5s));
    std::this_thread::sleep_for(400ms);
    screenshot("report-notice");
}

} // namespace
} // namespace tamsel::app::testing
