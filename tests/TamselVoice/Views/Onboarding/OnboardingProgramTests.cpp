// The real app's first run on a private X server: an empty data folder opens the onboarding window
// alone, on its setup step; Continue (clicked with XTest) moves to the practice step, whose Back link
// appears in the footer. Screens go to $TAMSEL_SCREENSHOTS when that names a folder. Compiled on its
// own: Xlib's macros would break the other tests of a batch.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QImage>
#include <QString>

#include "Platform/Foundation/Bundle.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;

// Where the 560 × 716 window shows what the test looks at: the primary button, and the part of the
// footer that the step counter reaches only in the practice step, where the Back link comes first.
constexpr int continueX = 478;
constexpr int continueY = 678;
constexpr int backLeft = 76;
constexpr int backTop = 668;
constexpr int backWidth = 40;
constexpr int backHeight = 20;
constexpr unsigned long lightPage = 0xF5F6F4;

bool onboardingProgramWaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class OnboardingProgramTest : public ::testing::Test {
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

    // The app on an empty data folder; no speech model can be fetched.
    void launch() {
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
    std::optional<Window> topLevel(int width, int height) {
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

    // A part of the window as an image.
    QImage grab(Window window, int x, int y, int width, int height) {
        XImage* image = XGetImage(display_, window, x, y, width, height, AllPlanes, ZPixmap);
        QImage shot(width, height, QImage::Format_RGB32);
        shot.fill(Qt::black);
        if (!image) {
            return shot;
        }
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                shot.setPixel(column, row, static_cast<QRgb>(XGetPixel(image, column, row) & 0xFFFFFF));
            }
        }
        XDestroyImage(image);
        return shot;
    }

    // Whether the footer, right of the setup step's counter, holds anything but the page colour.
    bool backShows(Window window) {
        const QImage area = grab(window, backLeft, backTop, backWidth, backHeight);
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                if ((area.pixel(x, y) & 0xFFFFFF) != lightPage) {
                    return true;
                }
            }
        }
        return false;
    }

    void screenshot(Window window, const std::string& name) {
        const char* folder = std::getenv("TAMSEL_SCREENSHOTS");
        if (folder && *folder) {
            grab(window, 0, 0, 560, 716)
                .save(QString::fromStdString((std::filesystem::path(folder) / (name + ".png")).string()));
        }
    }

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

    tamsel::testing::TemporaryDirectory home_;
    std::unique_ptr<tamsel::testing::XvfbServer> xvfb_;
    std::unique_ptr<tamsel::testing::PrivateBus> bus_;
    Display* display_ = nullptr;
    pid_t app_ = -1;
};

TEST_F(OnboardingProgramTest, AnEmptyDataFolderOpensTheSetupStepAndContinueMovesToPractice) {
    launch();
    std::optional<Window> window;
    ASSERT_TRUE(onboardingProgramWaitUntil([&] { return (window = topLevel(560, 716)).has_value(); }))
        << tamsel::testing::readFile(home_.path() / "stderr.log");
    EXPECT_FALSE(topLevel(1440, 900).has_value());
    // The page is painted and the setup step's footer has no Back link.
    ASSERT_TRUE(onboardingProgramWaitUntil(
        [&] { return (grab(*window, 280, 620, 1, 1).pixel(0, 0) & 0xFFFFFF) == lightPage; }, 5s));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(backShows(*window));
    screenshot(*window, "onboarding-program-setup");

    click(*window, continueX, continueY);
    EXPECT_TRUE(onboardingProgramWaitUntil([&] { return backShows(*window); }, 5s))
        << tamsel::testing::readFile(home_.path() / "stderr.log");
    std::this_thread::sleep_for(500ms);
    screenshot(*window, "onboarding-program-practice");
    EXPECT_FALSE(topLevel(1440, 900).has_value());
}

} // namespace
} // namespace tamsel::app::testing
