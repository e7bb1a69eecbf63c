// The real app's main window on a private X server: its size hints, the settings card that Ctrl+, lays
// over it and Escape takes away, and a meeting's answers panel and the sidebar's search, as the screen
// shows them. Compiled on its own: Xlib's macros would break the other tests of a batch.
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

#include <QImage>
#include <QString>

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

bool windowProgramWaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Channels within a few steps of each other.
bool windowProgramPixelNear(unsigned long actual, unsigned long expected, int tolerance = 4) {
    for (int shift : {0, 8, 16}) {
        const int difference = int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF);
        if (difference > tolerance || difference < -tolerance) {
            return false;
        }
    }
    return true;
}

class MainWindowProgramTest : public ::testing::Test {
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

    // The app on a store with one dictation, so that it opens its main window, and what `seed` adds.
    void launch(const std::function<void(tamsel::testing::StoreBuilder&)>& seed = {}) {
        tamsel::testing::StoreBuilder builder(home_.path() / "data" / "com.tamselvoice.app.dev");
        builder.dictation("hello there", "Hello there.", platform::Date::now());
        if (seed) {
            seed(builder);
        }
        tamsel::testing::SpawnOptions options;
        options.environment = {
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
        options.errorLog = home_.path() / "stderr.log";
        const std::filesystem::path program =
            (platform::executablePath().parent_path() / TAMSEL_VOICE_EXECUTABLE).lexically_normal();
        app_ = tamsel::testing::spawnProcess({program.string()}, options);
        ASSERT_GT(app_, 0);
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

    unsigned long pixel(Window window, int x, int y) {
        XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) {
            return 0;
        }
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    }

    // The window as the screen shows it, also saved as `name`.png in $TAMSEL_SCREENSHOT_DIR when set.
    QImage screenshot(Window window, const char* name) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window, &attributes);
        XImage* image = XGetImage(display_, window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
        for (int y = 0; image && y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x) {
                picture.setPixel(x, y, QRgb(XGetPixel(image, x, y) | 0xFF000000UL));
            }
        }
        if (image) {
            XDestroyImage(image);
        }
        if (const char* folder = std::getenv("TAMSEL_SCREENSHOT_DIR")) {
            picture.save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
        return picture;
    }

    // A click with XTest at a point of the window.
    void click(Window window, int x, int y) {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }

    // Types text of letters and spaces with XTest.
    void typeText(const std::string& text) {
        for (char letter : text) {
            type(letter == ' ' ? XK_space : KeySym(XK_a + (letter - 'a')), false);
        }
    }

    // Types a key with XTest into the window, which holds the keyboard focus.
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

    tamsel::testing::TemporaryDirectory home_;
    std::unique_ptr<tamsel::testing::XvfbServer> xvfb_;
    std::unique_ptr<tamsel::testing::PrivateBus> bus_;
    Display* display_ = nullptr;
    pid_t app_ = -1;
};

TEST_F(MainWindowProgramTest, CtrlCommaDimsAllButACentredCardAndEscapeRestoresTheWindow) {
    launch();
    std::optional<Window> window;
    ASSERT_TRUE(windowProgramWaitUntil([&] { return (window = mainWindow(1440, 900)).has_value(); }))
        << tamsel::testing::readFile(home_.path() / "stderr.log");

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display_, *window, &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 1100);
    EXPECT_EQ(hints.min_height, 700);

    // The page colour of the light appearance, in the sidebar and in the page column.
    constexpr unsigned long page = 0xF5F6F4;
    constexpr unsigned long halfPage = 0x7A7B7A;
    const int middle = 500;
    ASSERT_TRUE(windowProgramWaitUntil([&] { return pixel(*window, 100, middle) == page; }, 5s))
        << std::hex << pixel(*window, 100, middle);
    EXPECT_EQ(pixel(*window, 1400, middle), page);

    XSetInputFocus(display_, *window, RevertToParent, CurrentTime);
    XSync(display_, False);
    type(XK_comma, true);
    EXPECT_TRUE(windowProgramWaitUntil(
        [&] { return windowProgramPixelNear(pixel(*window, 100, middle), halfPage); }, 5s))
        << std::hex << pixel(*window, 100, middle);
    // Everything outside the card is at half brightness; the card, 1080 wide from x 180, is not.
    for (int x : {20, 120, 1320, 1420}) {
        EXPECT_TRUE(windowProgramPixelNear(pixel(*window, x, middle), halfPage))
            << x << ": " << std::hex << pixel(*window, x, middle);
    }
    for (int x : {185, 720, 1255}) {
        EXPECT_FALSE(windowProgramPixelNear(pixel(*window, x, middle), halfPage))
            << x << ": " << std::hex << pixel(*window, x, middle);
    }

    type(XK_Escape, false);
    EXPECT_TRUE(windowProgramWaitUntil([&] { return pixel(*window, 100, middle) == page; }, 5s))
        << std::hex << pixel(*window, 100, middle);
    EXPECT_EQ(pixel(*window, 720, middle), page);
}

// A meeting with a transcript and one answered question that cites the moment at 0:10.
void seedMeetingWithAnswer(tamsel::testing::StoreBuilder& builder) {
    const Meeting meeting = builder.meeting("Weekly sync", platform::Date::now().addingSeconds(-3600));
    // Two speakers, so that the turn at 0:10 is a turn of its own.
    builder.say(meeting, Segment::Channel::others, {"Welcome everyone"}, 0);
    builder.say(meeting, Segment::Channel::you, {"We ship on Friday"}, 10'000);
    MeetingChat chat =
        MeetingChat::make(meeting.id, MeetingChat::Kind::question, "When do we ship?", {}, 30'000);
    chat.state = MeetingChat::State::answered;
    chat.answer = "We ship on Friday [0:10].";
    builder.store().insertChat(chat, std::nullopt);
    builder.store().updateChat(chat);
}

TEST_F(MainWindowProgramTest, TheAnswersPanelOpensWithChipsAChipClosesItAndTypingInTheSidebarSearches) {
    launch(seedMeetingWithAnswer);
    std::optional<Window> window;
    ASSERT_TRUE(windowProgramWaitUntil([&] { return (window = mainWindow(1440, 900)).has_value(); }))
        << tamsel::testing::readFile(home_.path() / "stderr.log");
    constexpr unsigned long page = 0xF5F6F4;
    ASSERT_TRUE(windowProgramWaitUntil([&] { return pixel(*window, 1400, 500) == page; }, 5s));
    XSetInputFocus(display_, *window, RevertToParent, CurrentTime);
    XSync(display_, False);
    // Pixels of a band that are not the page colour: text or a fill drawn there.
    const auto inked = [&](const QImage& image, const QRect& band) {
        int count = 0;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                count += (image.pixel(x, y) & 0xFFFFFF) != page ? 1 : 0;
            }
        }
        return count;
    };
    const QRect historyRow(20, 355, 180, 30);
    const QRect explanation(288, 790, 700, 18);

    // Meetings in the sidebar shows the history; its row opens the meeting, tinted and checked.
    click(*window, 100, 209);
    ASSERT_TRUE(windowProgramWaitUntil(
        [&] { return inked(screenshot(*window, "1-meetings"), historyRow) > 20; }, 5s));
    click(*window, 100, 372);
    ASSERT_TRUE(windowProgramWaitUntil([&] { return pixel(*window, 190, 372) != page; }, 5s));
    const QImage meetingPage = screenshot(*window, "2-meeting-page");
    EXPECT_GT(inked(meetingPage, explanation), 50);

    // "1 answer" at the trailing end of the ask bar's top row opens "Answers" over a dimmed page.
    click(*window, 940, 827);
    EXPECT_TRUE(windowProgramWaitUntil([&] { return pixel(*window, 1400, 120) != page; }, 5s))
        << std::hex << pixel(*window, 1400, 120);
    const QImage answers = screenshot(*window, "3-answers");
    EXPECT_EQ(answers.pixel(900, 690) & 0xFFFFFF, 0xFFFFFFU);
    // Escape in the main window closes the panel; the reopen button brings it back.
    type(XK_Escape, false);
    EXPECT_TRUE(windowProgramWaitUntil([&] { return pixel(*window, 1400, 120) == page; }, 5s));
    click(*window, 940, 827);
    EXPECT_TRUE(windowProgramWaitUntil([&] { return pixel(*window, 1400, 120) != page; }, 5s));

    // The chip of 0:10 closes the panel and turns the page from its Notes tab (whose explanation goes).
    click(*window, 465, 755);
    EXPECT_TRUE(windowProgramWaitUntil([&] { return pixel(*window, 1400, 120) == page; }, 5s))
        << std::hex << pixel(*window, 1400, 120);
    EXPECT_TRUE(windowProgramWaitUntil(
        [&] { return inked(screenshot(*window, "4-after-chip"), explanation) == 0; }, 5s));

    // Typing in the sidebar's field closes the page and shows the search: the history goes with it.
    type(XK_f, true);
    std::this_thread::sleep_for(300ms);
    typeText("ship");
    EXPECT_TRUE(
        windowProgramWaitUntil([&] { return inked(screenshot(*window, "5-search"), historyRow) == 0; }, 5s));
}

} // namespace
} // namespace tamsel::app::testing
