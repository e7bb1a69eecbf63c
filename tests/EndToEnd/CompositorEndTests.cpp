// The app on Xwayland when the compositor that runs it ends under a recording meeting: the app ends with
// it, says why in its log, leaves its store closed, and the meeting keeps its audio for the next start.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "Audio/Files/WavWriter.h"
#include "Core/Model/Meeting.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Recovery/Recovery.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Date.h"
#include "tests/EndToEnd/EndToEndScript.h"
#include "tests/Support/AppOnDesktop.h"
#include "tests/Support/PrivateDesktopTest.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

// Last: Xlib's macros (None, Status) would break the headers above.
#include "tests/Support/X11Screen.h"
#include <X11/keysym.h>

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Compositor = PrivateDesktop::Session;

class CompositorEndTest : public AppOnDesktop, public ::testing::WithParamInterface<Compositor> {
protected:
    PrivateDesktop::Options desktopOptions() const override { return {.session = GetParam()}; }

    std::optional<Meeting> newestMeeting() const {
        try {
            const Store store = Store::readOnlyAt(dataFolder());
            for (const MeetingRow& row : store.meetingRows(10, std::nullopt, std::nullopt)) {
                if (const std::optional<Meeting> meeting = store.meetingRecord(row.id)) {
                    return meeting;
                }
            }
        } catch (const std::exception&) {
        }
        return std::nullopt;
    }
};

std::uintmax_t sizeOf(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

TEST_P(CompositorEndTest, TheAppEndsWithTheCompositorSayingWhyAndTheRecordingMeetingKeepsItsAudio) {
    const std::filesystem::path microphone = desktop_->home() / "mic.wav";
    {
        WavWriter writer(microphone);
        writer.append(endtoend::conversation().channel(endtoend::youSpeech, endtoend::fixtureSeconds));
        writer.finish();
    }
    // A dictation from before: the app opens its main window (tiled by sway), where Ctrl+N starts a
    // meeting.
    StoreBuilder(dataFolder()).dictation("hello there", std::nullopt, platform::Date::now());
    launchApp(TAMSEL_VOICE_E2E,
              {"TAMSEL_MIC_FIXTURE=" + microphone.string(), "TAMSEL_SYSTEM_FIXTURE=" + microphone.string()});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return logHas("vad model ready"); }, 90s)) << appErrors();

    ASSERT_TRUE(openScreen(desktop_->xDisplay()));
    const std::optional<ShownWindow> main = waitForWindow("Tamsel Voice");
    ASSERT_TRUE(main.has_value()) << appErrors();
    std::optional<Meeting> meeting;
    // The compositor gives the new window the keyboard; a key pressed before it has may be lost.
    ASSERT_TRUE(waitUntil(
        [&] {
            focus(main->id);
            type(XK_n, true);
            return waitUntil([&] { return (meeting = newestMeeting()).has_value(); }, 3s);
        },
        60s))
        << readFile(logFile()) << appErrors();
    ASSERT_EQ(meeting->state, Meeting::State::recording);
    // Audio of both channels on the disk, past their headers.
    ASSERT_TRUE(waitUntil(
        [&] {
            return sizeOf(meeting->you.audioURL) > 16000 * 2 && sizeOf(meeting->others.audioURL) > 16000 * 2;
        },
        30s))
        << readFile(logFile());
    closeScreen();

    ASSERT_TRUE(desktop_->endCompositor(30s)) << desktop_->logs();
    int status = 0;
    ASSERT_TRUE(waitUntil([&] { return ::waitpid(app_, &status, WNOHANG) == app_; }, 30s)) << appErrors();
    app_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_TRUE(
        logHas("ending: the connection to the display broke (the X server closed the connection): the "
               "desktop's compositor or X server ended; closing the store, and a meeting being "
               "recorded is recovered at the next start"))
        << readFile(logFile());
    // Closed as a quit closes it: its write-ahead log was taken into the file.
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "tamsel.sqlite-wal"));
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "tamsel.sqlite-shm"));

    // What the next start does first: the meeting's audio is there to be transcribed.
    const std::uintmax_t youBytes = sizeOf(meeting->you.audioURL);
    ASSERT_GT(youBytes, 16000U * 2);
    const Store store(dataFolder());
    Recovery::run(store, dataFolder());
    const std::optional<Meeting> recovered = store.meetingRecord(meeting->id);
    ASSERT_TRUE(recovered.has_value());
    EXPECT_EQ(recovered->you.savedThroughFrame, static_cast<std::int64_t>((youBytes - 44) / 2));
    EXPECT_EQ(recovered->transcriptionError, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Desktops, CompositorEndTest, ::testing::Values(Compositor::sway),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing
