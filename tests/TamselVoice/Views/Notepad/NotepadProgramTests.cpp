// The real app's floating notepad on a private X server: a meeting recorded from two files, the panel
// that shows once the main window loses the keyboard, typing in it and Stop. Takes screenshots to look
// at.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Core/Model/Meeting.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/Date.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/Support/TestFiles.h"
#include "tests/TamselVoice/Support/AppProgramTest.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;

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

class NotepadProgramTest : public AppProgramTest {
protected:
    // The app on a store with one dictation, so that it opens its main window, with both meeting
    // channels played from files.
    void launchRecordingFromFiles() {
        tamsel::testing::StoreBuilder builder(dataFolder());
        builder.dictation("hello there", "Hello there.", platform::Date::now());
        tamsel::testing::writeFile(home() / "mic.wav", notepadToneWav(120, 440));
        tamsel::testing::writeFile(home() / "call.wav", notepadToneWav(120, 660));
        launch({"TAMSEL_MIC_FIXTURE=" + (home() / "mic.wav").string(),
                "TAMSEL_SYSTEM_FIXTURE=" + (home() / "call.wav").string()});
    }

    // The meeting the app started. With no speech model here its transcription fails at once; the
    // meeting stays `recording`, with the error, for as long as its audio is recorded.
    std::optional<Meeting> startedMeeting() {
        const Store store(dataFolder());
        const std::vector<Meeting> meetings = store.meetings({Meeting::State::recording});
        return meetings.empty() ? std::nullopt : std::optional(meetings.front());
    }

    std::optional<Meeting> storedMeeting(const platform::UUID& id) {
        const Store store(dataFolder());
        return store.meetingRecord(id);
    }

    std::string storedNotes(const platform::UUID& id) {
        const Store store(dataFolder());
        const std::optional<Store::WholeMeeting> meeting = store.meeting(id);
        return meeting ? meeting->notes.userNotes : std::string();
    }

    // The pixels where the footer's timer stands (none while the panel is unpainted).
    std::vector<unsigned long> footerTimer(const ShownWindow& notepad) {
        std::vector<unsigned long> pixels;
        bool painted = false;
        for (int y = notepad.height - 46; y < notepad.height - 24; y += 2) {
            for (int x = 100; x < 150; x += 2) {
                pixels.push_back(pixel(notepad.id, x, y));
                painted = painted || pixels.back() != 0;
            }
        }
        return painted ? pixels : std::vector<unsigned long>();
    }
};

TEST_F(NotepadProgramTest, ARecordedMeetingsNotepadTakesTypedNotesAndStopEndsIt) {
    launchRecordingFromFiles();
    std::optional<ShownWindow> main;
    ASSERT_TRUE(waitUntil([&] { return (main = shownWindow("Tamsel Voice", 1440)).has_value(); }))
        << appErrors();
    focus(main->id);
    type(XK_n, true);
    std::optional<Meeting> meeting;
    ASSERT_TRUE(waitUntil([&] { return (meeting = startedMeeting()).has_value(); })) << appErrors();
    // The key main window shows the meeting it records: no notepad over it.
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(shownWindow("Meeting notes").has_value());

    XSetInputFocus(display(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display(), False);
    std::optional<ShownWindow> notepad;
    ASSERT_TRUE(waitUntil([&] { return (notepad = shownWindow("Meeting notes", 440)).has_value(); }))
        << appErrors();
    // At the right edge of the screen, a margin away from it.
    EXPECT_GT(notepad->x + notepad->width, screenWidth - 48);
    EXPECT_LE(notepad->x + notepad->width, screenWidth);

    // The footer's timer, beside "Recording", counts the seconds.
    std::vector<unsigned long> timer;
    ASSERT_TRUE(waitUntil([&] { return !(timer = footerTimer(*notepad)).empty(); }));
    EXPECT_TRUE(waitUntil([&] { return footerTimer(*notepad) != timer; }));

    focus(notepad->id);
    // Into the notes, just below where the placeholder starts.
    click(notepad->x + 150, notepad->y + 310);
    for (KeySym key : {XK_minus, XK_space, XK_m, XK_i, XK_l, XK_k, XK_Return}) {
        type(key);
    }
    EXPECT_TRUE(waitUntil([&] { return storedNotes(meeting->id) == "- milk\n- "; }))
        << storedNotes(meeting->id);
    EXPECT_TRUE(waitUntil([&] { return storedMeeting(meeting->id)->transcriptionError.has_value(); }))
        << appErrors();
    EXPECT_EQ(storedMeeting(meeting->id)->state, Meeting::State::recording);
    std::this_thread::sleep_for(1500ms);
    screenshot("notepad-recording");

    // Stop, at the footer's right end, ends the recording and takes the meeting to the main window;
    // the notepad keeps an ended meeting only after a hang-up.
    click(notepad->x + notepad->width - 56, notepad->y + notepad->height - 35);
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<Meeting> stopped = storedMeeting(meeting->id);
        return stopped && stopped->endedAt.has_value();
    }));
    // Its transcription failed: after Stop it waits in `processing`, with the error, to be retried.
    EXPECT_EQ(storedMeeting(meeting->id)->state, Meeting::State::processing);
    EXPECT_TRUE(storedMeeting(meeting->id)->transcriptionError.has_value());
    EXPECT_TRUE(waitUntil([&] { return !shownWindow("Meeting notes"); }));
    EXPECT_TRUE(shownWindow("Tamsel Voice", 1440).has_value());
    EXPECT_EQ(storedNotes(meeting->id), "- milk\n- ");
    std::this_thread::sleep_for(1s);
    screenshot("notepad-stopped");
}

} // namespace
} // namespace tamsel::app::testing
