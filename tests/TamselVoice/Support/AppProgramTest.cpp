#include "tests/TamselVoice/Support/AppProgramTest.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <QImage>

#include "Platform/Foundation/Bundle.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TestFiles.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tamsel::app::testing {

using namespace std::chrono_literals;

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

bool pixelNear(unsigned long actual, unsigned long expected, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int difference = int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF);
        if (difference > tolerance || difference < -tolerance) {
            return false;
        }
    }
    return true;
}

void AppProgramTest::SetUp() {
    std::string whyNot;
    bool missingProgram = false;
    xvfb_ = tamsel::testing::XvfbServer::start(
        {"-screen", "0", std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24"}, whyNot,
        missingProgram);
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
    std::filesystem::create_directories(home() / "runtime");
    std::filesystem::permissions(home() / "runtime", std::filesystem::perms::owner_all);
}

void AppProgramTest::TearDown() {
    if (app_ > 0) {
        tamsel::testing::stopProcess(app_);
    }
    if (display_) {
        XCloseDisplay(display_);
    }
}

std::filesystem::path AppProgramTest::dataFolder() const {
    return home() / "data" / "com.tamselvoice.app.dev";
}

void AppProgramTest::launch(const std::vector<std::string>& extraEnvironment) {
    tamsel::testing::SpawnOptions options;
    options.environment = {
        "HOME=" + home().string(),
        "XDG_DATA_HOME=" + (home() / "data").string(),
        "XDG_CONFIG_HOME=" + (home() / "config").string(),
        "XDG_STATE_HOME=" + (home() / "state").string(),
        "XDG_CACHE_HOME=" + (home() / "cache").string(),
        "XDG_RUNTIME_DIR=" + (home() / "runtime").string(),
        "DBUS_SESSION_BUS_ADDRESS=" + bus_->address(),
        "DISPLAY=" + xvfb_->display(),
        "QT_QPA_PLATFORM=xcb",
        // Nothing listens there: no model download reaches the network.
        "REGISTRY_URL=http://127.0.0.1:9",
    };
    options.environment.insert(options.environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    options.errorLog = home() / "stderr.log";
    const std::filesystem::path program =
        (platform::executablePath().parent_path() / TAMSEL_VOICE_EXECUTABLE).lexically_normal();
    app_ = tamsel::testing::spawnProcess({program.string()}, options);
    ASSERT_GT(app_, 0);
}

std::string AppProgramTest::errorLog() const {
    return std::filesystem::exists(home() / "stderr.log") ? tamsel::testing::readFile(home() / "stderr.log")
                                                          : std::string();
}

namespace {

// The viewable children of the root window that `wanted` accepts.
std::optional<AppProgramTest::ShownWindow>
firstShownWindow(Display* display, const std::function<bool(Window, const XWindowAttributes&)>& wanted) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<AppProgramTest::ShownWindow> found;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return found;
    }
    for (unsigned index = 0; index < count && !found; ++index) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[index], &attributes) &&
            attributes.map_state == IsViewable && wanted(children[index], attributes)) {
            found = AppProgramTest::ShownWindow{children[index], attributes.x, attributes.y, attributes.width,
                                                attributes.height};
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

} // namespace

std::optional<AppProgramTest::ShownWindow> AppProgramTest::shownWindow(const std::string& title,
                                                                       std::optional<int> width) {
    return firstShownWindow(display_, [&](Window window, const XWindowAttributes& attributes) {
        if (width && attributes.width != *width) {
            return false;
        }
        char* name = nullptr;
        const bool named = XFetchName(display_, window, &name) && name && std::string(name) == title;
        if (name) {
            XFree(name);
        }
        return named;
    });
}

std::optional<AppProgramTest::ShownWindow> AppProgramTest::shownDialogOf(unsigned long owner) {
    return firstShownWindow(display_, [&](Window window, const XWindowAttributes&) {
        Window transientFor = 0;
        return XGetTransientForHint(display_, window, &transientFor) && transientFor == owner;
    });
}

void AppProgramTest::focus(unsigned long window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(300ms);
}

void AppProgramTest::type(unsigned long key, bool control) {
    const KeyCode controlCode = XKeysymToKeycode(display_, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(display_, key);
    if (control) {
        XTestFakeKeyEvent(display_, controlCode, True, CurrentTime);
    }
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (control) {
        XTestFakeKeyEvent(display_, controlCode, False, CurrentTime);
    }
    XFlush(display_);
    std::this_thread::sleep_for(60ms);
}

void AppProgramTest::typeText(const std::string& text) {
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    for (const char character : text) {
        const bool capital = character >= 'A' && character <= 'Z';
        KeySym key = XK_space;
        if (capital) {
            key = XK_a + (character - 'A');
        } else if ((character >= 'a' && character <= 'z') || (character >= '0' && character <= '9')) {
            key = static_cast<KeySym>(character);
        } else {
            ASSERT_EQ(character, ' ') << "typeText types letters, digits and spaces";
        }
        if (capital) {
            XTestFakeKeyEvent(display_, shift, True, CurrentTime);
        }
        const KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (capital) {
            XTestFakeKeyEvent(display_, shift, False, CurrentTime);
        }
        XFlush(display_);
        std::this_thread::sleep_for(30ms);
    }
}

void AppProgramTest::click(int x, int y) {
    // The pointer arrives first, as a hand would bring it, so the widget under it knows it is hovered.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(100ms);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(100ms);
}

void AppProgramTest::scrollDown(int x, int y, int steps) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    for (int step = 0; step < steps; ++step) {
        XTestFakeButtonEvent(display_, 5, True, CurrentTime);
        XTestFakeButtonEvent(display_, 5, False, CurrentTime);
    }
    XFlush(display_);
}

std::string AppProgramTest::clipboard(const std::string& target) {
    const std::string command = "DISPLAY=" + xvfb_->display() + " xclip -selection clipboard -o" +
                                (target.empty() ? std::string() : " -t '" + target + "'") + " 2>/dev/null";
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

unsigned long AppProgramTest::pixel(unsigned long window, int x, int y) {
    XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        return 0;
    }
    const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
}

QImage AppProgramTest::screenImage() {
    QImage picture(screenWidth, screenHeight, QImage::Format_RGB32);
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), 0, 0, screenWidth, screenHeight, AllPlanes, ZPixmap);
    if (!image) {
        ADD_FAILURE() << "the screen could not be read";
        return picture;
    }
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            picture.setPixel(x, y, static_cast<unsigned>(XGetPixel(image, x, y) | 0xFF000000));
        }
    }
    XDestroyImage(image);
    return picture;
}

QImage AppProgramTest::screenshot(const std::string& name) {
    const QImage picture = screenImage();
    const char* folder = std::getenv("TAMSEL_SCREENSHOTS");
    const std::filesystem::path file =
        (folder && *folder ? std::filesystem::path(folder) : std::filesystem::current_path()) /
        (name + ".png");
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
    return picture;
}

} // namespace tamsel::app::testing
