// The real app on a private X server over a seeded store: a meeting opened from the home page, its
// Transcript tab, Copy read back from the clipboard with xclip as another program would, and the
// vocabulary page's refusal of a listed word. Compiled on its own: Xlib's macros would break the other
// tests of a batch, so the Qt headers come first.
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

bool detailProgramWaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class DetailPagesProgramTest : public ::testing::Test {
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

    // A finished meeting of two turns, one of each side, and one vocabulary entry.
    void seed() {
        tamsel::testing::StoreBuilder builder(home_.path() / "data" / "com.tamselvoice.app.dev");
        const Meeting meeting =
            builder.meeting("Weekly sync", platform::Date::now().addingSeconds(-3600), 600);
        builder.say(meeting, Segment::Channel::you, {"Hello everyone"}, 0);
        builder.say(meeting, Segment::Channel::others, {"Thanks for joining"}, 65'000);
        builder.store().replaceSpeakerTurns({SpeakerTurn{0, 60'000, 70'000}}, meeting.id);
        builder.store().insertVocabularyEntry("Quokka", std::nullopt);
    }

    void launch() {
        tamsel::testing::SpawnOptions options;
        options.environment = environment();
        options.errorLog = home_.path() / "stderr.log";
        const std::filesystem::path program =
            (platform::executablePath().parent_path() / TAMSEL_VOICE_EXECUTABLE).lexically_normal();
        app_ = tamsel::testing::spawnProcess({program.string()}, options);
        ASSERT_GT(app_, 0);
    }

    std::vector<std::string> environment() const {
        return {
            "HOME=" + home_.path().string(),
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
    }

    // The viewable top-level window titled "Tamsel Voice" of that size.
    std::optional<Window> mainWindow(int width, int height) {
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
                attributes.map_state == IsViewable && attributes.width == width &&
                attributes.height == height && XFetchName(display_, children[index], &name) && name &&
                std::string(name) == "Tamsel Voice") {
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

    // A click at (x, y) of the window, as the pointer would make it.
    void click(Window window, int x, int y) {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
        std::this_thread::sleep_for(300ms);
    }

    void type(KeySym key, bool shift = false) {
        const KeyCode shiftCode = XKeysymToKeycode(display_, XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(display_, key);
        if (shift) {
            XTestFakeKeyEvent(display_, shiftCode, True, CurrentTime);
        }
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shift) {
            XTestFakeKeyEvent(display_, shiftCode, False, CurrentTime);
        }
        XFlush(display_);
        std::this_thread::sleep_for(30ms);
    }

    void typeText(const std::string& text) {
        for (char character : text) {
            if (character == ' ') {
                type(XK_space);
            } else if (character >= 'A' && character <= 'Z') {
                type(XK_a + (character - 'A'), true);
            } else {
                type(XK_a + (character - 'a'));
            }
        }
    }

    // What the window shows now; saved as <name>.png in $TAMSEL_SNAPSHOTS when that is set.
    QImage screenshot(Window window, const std::string& name) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window, &attributes);
        XImage* image =
            XGetImage(display_, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
        if (!image) {
            return picture;
        }
        for (int y = 0; y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x) {
                picture.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y) | 0xFF000000));
            }
        }
        XDestroyImage(image);
        const QString folder = qEnvironmentVariable("TAMSEL_SNAPSHOTS");
        if (!folder.isEmpty()) {
            picture.save(folder + "/" + QString::fromStdString(name) + ".png");
        }
        return picture;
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

    // What another program reads of the clipboard in `target`.
    std::string clipboard(const std::string& target) {
        const std::filesystem::path output = home_.path() / "clipboard.out";
        tamsel::testing::SpawnOptions options;
        options.environment = {"DISPLAY=" + xvfb_->display()};
        if (!tamsel::testing::runToSuccess(
                {"sh", "-c",
                 "exec xclip -selection clipboard -t " + target + " -o > '" + output.string() + "'"},
                options)) {
            return {};
        }
        return tamsel::testing::readFile(output);
    }

    tamsel::testing::TemporaryDirectory home_;
    std::unique_ptr<tamsel::testing::XvfbServer> xvfb_;
    std::unique_ptr<tamsel::testing::PrivateBus> bus_;
    Display* display_ = nullptr;
    pid_t app_ = -1;
};

TEST_F(DetailPagesProgramTest, TheMeetingsTranscriptShowsAndCopyPutsItsMarkdownOnTheClipboard) {
    seed();
    launch();
    std::optional<Window> window;
    ASSERT_TRUE(detailProgramWaitUntil([&] { return (window = mainWindow(1440, 900)).has_value(); }))
        << tamsel::testing::readFile(home_.path() / "stderr.log");
    std::this_thread::sleep_for(1s);
    screenshot(*window, "program-home");
    // The meeting's row under "Recent captures" opens its page.
    click(*window, 376, 501);
    std::this_thread::sleep_for(1s);
    screenshot(*window, "program-meeting");

    // Its Transcript tab.
    click(*window, 565, 191);
    std::this_thread::sleep_for(500ms);
    screenshot(*window, "program-transcript");

    // "Copy" from the actions menu: past "Meeting info" to the first item of its own.
    click(*window, 1376, 46);
    std::this_thread::sleep_for(500ms);
    // The menu is a window of its own, so the screen is taken.
    screenshot(DefaultRootWindow(display_), "program-menu");
    type(XK_Down);
    type(XK_Down);
    type(XK_Return);
    std::string text;
    ASSERT_TRUE(detailProgramWaitUntil([&] { return !(text = clipboard("text/plain")).empty(); }, 5s));
    EXPECT_TRUE(text.starts_with("# Weekly sync\n")) << text;
    for (const char* part : {"**You** (0:00)\nHello everyone", "**Speaker 1** (1:05)\nThanks for joining"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    }
    const std::string html = clipboard("text/html");
    EXPECT_NE(html.find("<h1>Weekly sync</h1>"), std::string::npos) << html;

    // The vocabulary page refuses a word it lists in other letters.
    click(*window, 109, 193);
    std::this_thread::sleep_for(500ms);
    const QImage before = screenshot(*window, "program-vocabulary");
    click(*window, 503, 221);
    typeText(" qUOKKA");
    type(XK_Return);
    std::this_thread::sleep_for(500ms);
    const QImage after = screenshot(*window, "program-vocabulary-refusal");
    // The refusal line appears between the add row and the list, where there was only the page.
    const QRect refusal(286, 257, 150, 12);
    EXPECT_EQ(inkIn(before, refusal), 0);
    EXPECT_GT(inkIn(after, refusal), 40);
}

} // namespace
} // namespace tamsel::app::testing
