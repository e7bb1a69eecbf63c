// The real app's floating notepad on a private X server: a meeting recorded from two files, the panel
// that shows once the main window loses the keyboard, typing in it and Stop. Compiled on its own: Xlib's
// macros would break the other tests of a batch. Leaves its screenshots in the working directory.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include "Core/Model/Meeting.h"
#include "Core/Store/Store.h"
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

constexpr int notepadScreenWidth = 1920;
constexpr int notepadScreenHeight = 1200;

bool notepadProgramWaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A 16 kHz, 16-bit mono file of a quiet tone, long enough that the recording outlasts the test.
std::string notepadToneWav(int seconds, double frequency) {
    const std::uint32_t frames = 16000u * static_cast<std::uint32_t>(seconds);
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int index = 0; index < size; ++index) {
            bytes.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
        }
    };
    bytes += "RIFF";
    put(36 + 2 * frames, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(16000, 4);
    put(32000, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(2 * frames, 4);
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const double sample = 0.2 * std::sin(2.0 * M_PI * frequency * frame / 16000.0);
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(sample * 32767.0)), 2);
    }
    return bytes;
}

struct NotepadProgramWindow {
    Window window = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class NotepadProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        bool missingProgram = false;
        xvfb_ = tamsel::testing::XvfbServer::start(
            {"-screen", "0",
             std::to_string(notepadScreenWidth) + "x" + std::to_string(notepadScreenHeight) + "x24"},
            whyNot, missingProgram);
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

    std::filesystem::path dataFolder() const { return home_.path() / "data" / "com.tamselvoice.app.dev"; }

    // The app on a store with one dictation, so that it opens its main window, with both meeting
    // channels played from files.
    void launch() {
        tamsel::testing::StoreBuilder builder(dataFolder());
        builder.dictation("hello there", "Hello there.", platform::Date::now());
        tamsel::testing::writeFile(home_.path() / "mic.wav", notepadToneWav(120, 440));
        tamsel::testing::writeFile(home_.path() / "call.wav", notepadToneWav(120, 660));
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
            "TAMSEL_MIC_FIXTURE=" + (home_.path() / "mic.wav").string(),
            "TAMSEL_SYSTEM_FIXTURE=" + (home_.path() / "call.wav").string(),
        };
        options.errorLog = home_.path() / "stderr.log";
        const std::filesystem::path program =
            (platform::executablePath().parent_path() / TAMSEL_VOICE_EXECUTABLE).lexically_normal();
        app_ = tamsel::testing::spawnProcess({program.string()}, options);
        ASSERT_GT(app_, 0);
    }

    // The viewable top-level window with that title (and that width, when given).
    std::optional<NotepadProgramWindow> shownWindow(const std::string& title, std::optional<int> width) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::optional<NotepadProgramWindow> found;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            return found;
        }
        for (unsigned index = 0; index < count && !found; ++index) {
            XWindowAttributes attributes{};
            char* name = nullptr;
            if (XGetWindowAttributes(display_, children[index], &attributes) &&
                attributes.map_state == IsViewable && (!width || attributes.width == *width) &&
                XFetchName(display_, children[index], &name) && name && std::string(name) == title) {
                found = NotepadProgramWindow{children[index], attributes.x, attributes.y, attributes.width,
                                             attributes.height};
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

    std::optional<Meeting> recordingMeeting() {
        const Store store(dataFolder());
        const std::vector<Meeting> meetings = store.meetings({Meeting::State::recording});
        return meetings.empty() ? std::nullopt : std::optional(meetings.front());
    }

    std::string storedNotes(const platform::UUID& id) {
        const Store store(dataFolder());
        const std::optional<Store::WholeMeeting> meeting = store.meeting(id);
        return meeting ? meeting->notes.userNotes : std::string();
    }

    void type(KeySym key, bool ctrl = false) {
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
        std::this_thread::sleep_for(60ms);
    }

    void click(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
        std::this_thread::sleep_for(100ms);
    }

    // The pixels where the footer's timer stands (none while the panel is unpainted).
    std::vector<unsigned long> footerTimer(const NotepadProgramWindow& notepad) {
        constexpr int width = 50;
        constexpr int height = 22;
        XImage* image =
            XGetImage(display_, notepad.window, 100, notepad.height - 46, width, height, AllPlanes, ZPixmap);
        std::vector<unsigned long> pixels;
        if (!image) {
            return pixels;
        }
        bool painted = false;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
                painted = painted || pixels.back() != 0;
            }
        }
        XDestroyImage(image);
        return painted ? pixels : std::vector<unsigned long>();
    }

    // The whole screen as a PNG in the working directory, for looking at.
    void screenshot(const std::string& name) {
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, notepadScreenWidth,
                                  notepadScreenHeight, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        QImage picture(notepadScreenWidth, notepadScreenHeight, QImage::Format_RGB32);
        for (int y = 0; y < notepadScreenHeight; ++y) {
            for (int x = 0; x < notepadScreenWidth; ++x) {
                picture.setPixel(x, y, static_cast<unsigned>(XGetPixel(image, x, y) | 0xFF000000));
            }
        }
        XDestroyImage(image);
        EXPECT_TRUE(picture.save(QString::fromStdString(name), "PNG"));
    }

    tamsel::testing::TemporaryDirectory home_;
    std::unique_ptr<tamsel::testing::XvfbServer> xvfb_;
    std::unique_ptr<tamsel::testing::PrivateBus> bus_;
    Display* display_ = nullptr;
    pid_t app_ = -1;
};

TEST_F(NotepadProgramTest, ARecordedMeetingsNotepadTakesTypedNotesAndStopEndsIt) {
    launch();
    std::optional<NotepadProgramWindow> main;
    ASSERT_TRUE(notepadProgramWaitUntil([&] {
        return (main = shownWindow("Tamsel Voice", 1440)).has_value();
    })) << tamsel::testing::readFile(home_.path() / "stderr.log");
    XSetInputFocus(display_, main->window, RevertToParent, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(300ms);
    type(XK_n, true);
    std::optional<Meeting> meeting;
    ASSERT_TRUE(notepadProgramWaitUntil([&] { return (meeting = recordingMeeting()).has_value(); }))
        << tamsel::testing::readFile(home_.path() / "stderr.log");
    // The key main window shows the meeting it records: no notepad over it.
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(shownWindow("Meeting notes", std::nullopt).has_value());

    XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
    std::optional<NotepadProgramWindow> notepad;
    ASSERT_TRUE(notepadProgramWaitUntil([&] {
        return (notepad = shownWindow("Meeting notes", 440)).has_value();
    })) << tamsel::testing::readFile(home_.path() / "stderr.log");
    // At the right edge of the screen, a margin away from it.
    EXPECT_GT(notepad->x + notepad->width, notepadScreenWidth - 48);
    EXPECT_LE(notepad->x + notepad->width, notepadScreenWidth);

    // The footer's timer, beside "Recording", counts the seconds.
    std::vector<unsigned long> timer;
    ASSERT_TRUE(notepadProgramWaitUntil([&] { return !(timer = footerTimer(*notepad)).empty(); }, 5s));
    EXPECT_TRUE(notepadProgramWaitUntil([&] { return footerTimer(*notepad) != timer; }, 3s));

    XSetInputFocus(display_, notepad->window, RevertToParent, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(300ms);
    // Into the notes, just below where the placeholder starts.
    click(notepad->x + 150, notepad->y + 310);
    for (KeySym key : {XK_minus, XK_space, XK_m, XK_i, XK_l, XK_k, XK_Return}) {
        type(key);
    }
    EXPECT_TRUE(notepadProgramWaitUntil([&] { return storedNotes(meeting->id) == "- milk\n- "; }, 3s))
        << storedNotes(meeting->id);
    std::this_thread::sleep_for(1500ms);
    screenshot("notepad-recording.png");

    // Stop, at the footer's right end, ends the recording and takes the meeting to the main window;
    // the notepad keeps an ended meeting only after a hang-up.
    click(notepad->x + notepad->width - 56, notepad->y + notepad->height - 35);
    EXPECT_TRUE(notepadProgramWaitUntil([&] {
        const Store store(dataFolder());
        const std::optional<Meeting> stopped = store.meetingRecord(meeting->id);
        return stopped && stopped->state != Meeting::State::recording;
    }));
    EXPECT_TRUE(notepadProgramWaitUntil([&] { return !shownWindow("Meeting notes", std::nullopt); }, 5s));
    EXPECT_TRUE(shownWindow("Tamsel Voice", 1440).has_value());
    EXPECT_EQ(storedNotes(meeting->id), "- milk\n- ");
    std::this_thread::sleep_for(1s);
    screenshot("notepad-stopped.png");
}

} // namespace
} // namespace tamsel::app::testing
