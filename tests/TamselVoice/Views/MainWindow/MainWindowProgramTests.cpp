// The real app's main window on a private X server: its size hints, and the settings card that Ctrl+,
// lays over it and Escape takes away, as the screen shows them. Compiled on its own: Xlib's macros would
// break the other tests of a batch.
#include <gtest/gtest.h>

#include <chrono>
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

    // The app on a store with one dictation, so that it opens its main window.
    void launch() {
        tamsel::testing::StoreBuilder builder(home_.path() / "data" / "com.tamselvoice.app.dev");
        builder.dictation("hello there", "Hello there.", platform::Date::now());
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

} // namespace
} // namespace tamsel::app::testing
