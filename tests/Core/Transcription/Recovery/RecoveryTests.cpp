/*
 * Checks what Recovery::run does with meetings left recording or processing, by reading back the
 * store's rows, the WAV headers on disk and the captured log. Each test makes its meetings with
 * addMeeting, whose files were never finished, runs the recovery over the fixture's folder and
 * fetches the rows again, as its own `Meeting` is a copy from before the run. The expected numbers
 * rest on 16,000 frames a second and two bytes a frame. Files shorter than a second keep a header
 * that says empty, so a test can tell whether the recovery touched it.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Audio/Files/WavWriter.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Recovery/Recovery.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

namespace fs = std::filesystem;

// The RIFF and data size fields of a WAV header.
std::array<std::uint32_t, 2> headerSizes(const fs::path& url) {
    std::ifstream file(url, std::ios::binary);
    // Starts as zeros, so a file that can't be read gives {0, 0}, which differs from the {36, 0}
    // of an empty WAV file.
    std::array<char, 44> bytes{};
    file.read(bytes.data(), bytes.size());
    const auto field = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t index = 0; index < 4; ++index) {
            // The fields are little-endian: 48,036 is stored as A4 BB 00 00. Without the cast to
            // unsigned char, a byte such as A4 would be sign-extended where char is signed and
            // spoil the higher bits.
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + index])) << (8 * index);
        }
        return value;
    };
    return {field(4), field(40)};
}

class RecoveryTest : public ::testing::Test {
protected:
    // A file the writer was killed over: its samples are there, its header still says empty.
    static void staleWav(const fs::path& url, std::size_t frames) {
        // The writer goes out of scope without finish(), which is what leaves the header behind
        // the samples.
        WavWriter writer(url);
        writer.append(std::vector<float>(frames, 0.25f));
    }

    Meeting addMeeting(Meeting::State state, std::size_t youFrames, std::optional<std::size_t> othersFrames,
                       bool frameProgress) {
        Meeting meeting;
        meeting.id = platform::UUID::random();
        meeting.startedAt = platform::Date::fromSecondsSince1970(1'700'000'000);
        meeting.title = "Call";
        meeting.state = state;
        meeting.you.audioURL = folder.path() / (meeting.id.uuidString() + "-you.wav");
        meeting.others.audioURL = folder.path() / (meeting.id.uuidString() + "-others.wav");
        staleWav(meeting.you.audioURL, youFrames);
        // The row names a path either way; without a count no file is made there, which gives the
        // missing-file case.
        if (othersFrames) {
            staleWav(meeting.others.audioURL, *othersFrames);
        }
        // Left out, the meeting stands for one without frame progress, which the recovery brings
        // to ready or failed instead of leaving it to the transcriber.
        if (frameProgress) {
            meeting.you.processedThroughFrame = 0;
            meeting.others.processedThroughFrame = 0;
        }
        store.insert(meeting);
        return meeting;
    }

    std::vector<std::string> meetingLog() const {
        std::vector<std::string> lines;
        // The capture lasts for the whole test, so lines from earlier passes of a loop are still
        // in the list, oldest first.
        for (const auto& entry : capture.entries()) {
            if (entry.subsystem == "com.tamselvoice" && entry.category == "meeting") {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }

    // Declared before the store, so the folder is removed only after the store in it is destroyed.
    testing::TemporaryDirectory folder;
    Store store{folder.path() / "Support"};
    platform::LogCapture capture;
};

TEST_F(RecoveryTest, ARecordingMeetingWithIntactFilesWaitsForTheTranscriberWithItsSavedCounts) {
    const Meeting meeting = addMeeting(Meeting::State::recording, 16000, 24000, true);
    Recovery::run(store, folder.path());
    const auto row = store.meetingRecord(meeting.id);
    EXPECT_EQ(row->state, Meeting::State::processing);
    EXPECT_EQ(row->you.savedThroughFrame, 16000);
    EXPECT_EQ(row->others.savedThroughFrame, 24000);
    EXPECT_EQ(row->transcriptionError, std::nullopt);
    // It ended when the longer file did: 1.5 s after its start.
    EXPECT_EQ(row->endedAt, meeting.startedAt.addingSeconds(1.5));
    // 16,000 frames of two bytes are 32,000 bytes of data. The RIFF size adds 36, the 44 header
    // bytes less the 8 up to and including that field.
    EXPECT_EQ(headerSizes(meeting.you.audioURL), (std::array<std::uint32_t, 2>{36 + 32000, 32000}));
    EXPECT_EQ(headerSizes(meeting.others.audioURL), (std::array<std::uint32_t, 2>{36 + 48000, 48000}));
    // This path logs nothing.
    EXPECT_TRUE(meetingLog().empty());
}

TEST_F(RecoveryTest, AMissingFileGivesATranscriptionErrorAndLeavesTheOtherHeaderAlone) {
    // Under a second: the writer has not rewritten its header yet.
    const Meeting meeting = addMeeting(Meeting::State::recording, 12000, std::nullopt, true);
    Recovery::run(store, folder.path());
    const auto row = store.meetingRecord(meeting.id);
    EXPECT_EQ(row->state, Meeting::State::processing);
    ASSERT_TRUE(row->transcriptionError);
    EXPECT_FALSE(row->transcriptionError->empty());
    // The end still comes from the file that is there: 12,000 frames at 16,000 a second are 0.75
    // s.
    EXPECT_EQ(row->endedAt, meeting.startedAt.addingSeconds(0.75));
    // One missing file keeps the saved count from the intact channel as well.
    EXPECT_EQ(row->you.savedThroughFrame, std::nullopt);
    EXPECT_EQ(headerSizes(meeting.you.audioURL), (std::array<std::uint32_t, 2>{36, 0}));
}

TEST_F(RecoveryTest, FilesOutsideTheDataFolderAreNeverRepaired) {
    testing::TemporaryDirectory elsewhere;
    for (const bool frameProgress : {true, false}) {
        // Under a second: the headers still say empty.
        Meeting meeting = addMeeting(Meeting::State::recording, 12000, 12000, frameProgress);
        for (auto* audio : {&meeting.you.audioURL, &meeting.others.audioURL}) {
            const fs::path outside = elsewhere.path() / audio->filename();
            // The files stay whole and keep their names; just the folder differs, so the path
            // alone must stop the repair.
            fs::rename(*audio, outside);
            *audio = outside;
        }
        store.update(meeting);
        // Makes sure the row points outside. Otherwise the recovery would look at the old paths
        // and the headers would stay untouched for another reason.
        ASSERT_EQ(store.meetingRecord(meeting.id)->you.audioURL, meeting.you.audioURL);

        Recovery::run(store, folder.path());

        EXPECT_EQ(headerSizes(meeting.you.audioURL), (std::array<std::uint32_t, 2>{36, 0})) << frameProgress;
        EXPECT_EQ(headerSizes(meeting.others.audioURL), (std::array<std::uint32_t, 2>{36, 0}))
            << frameProgress;
        const auto row = store.meetingRecord(meeting.id);
        // Without frame progress this test checks just the headers and the log line, not the
        // state.
        if (frameProgress) {
            EXPECT_EQ(row->state, Meeting::State::processing);
            EXPECT_TRUE(row->transcriptionError);
            EXPECT_EQ(row->you.savedThroughFrame, std::nullopt);
        }
        const auto lines = meetingLog();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "recovery leaves the audio of " + meeting.id.uuidString() +
                                " alone: outside the data folder"),
                  lines.end());
    }
}

TEST_F(RecoveryTest, AMeetingWithoutFrameProgressEndsReadyWhenItHasSomethingToShow) {
    struct OldMeetingCase {
        std::size_t frames;
        bool segment;
        Meeting::State expected;
    };
    // Half a second of audio alone ends as failed, the same half second with a stored segment as
    // ready, and a full second is ready without one.
    for (const OldMeetingCase item : {OldMeetingCase{8000, false, Meeting::State::failed},
                                      OldMeetingCase{8000, true, Meeting::State::ready},
                                      OldMeetingCase{16000, false, Meeting::State::ready}}) {
        const Meeting meeting = addMeeting(Meeting::State::processing, item.frames, item.frames, false);
        if (item.segment) {
            Segment segment{platform::UUID::random(), meeting.id, Segment::Channel::you, 0, 400, "hello", {}};
            store.commitSegments({segment}, Segment::Channel::you, 400);
        }
        Recovery::run(store, folder.path());
        const auto row = store.meetingRecord(meeting.id);
        EXPECT_EQ(row->state, item.expected) << item.frames << " " << item.segment;
        // Its headers are repaired too.
        EXPECT_EQ(headerSizes(meeting.you.audioURL)[1], item.frames * 2);
        // The last line is enough: meetings of earlier passes are already ready or failed, so this
        // run has just this one to recover.
        EXPECT_EQ(meetingLog().back(), "recovered meeting " + meeting.id.uuidString());
    }
}

TEST_F(RecoveryTest, AnExistingEndIsKeptAndEveryMeetingIsHandled) {
    Meeting ended = addMeeting(Meeting::State::processing, 16000, std::nullopt, true);
    // Ten minutes after the start, though the audio lasts one second, so an end worked out from
    // the files would show.
    const platform::Date end = ended.startedAt.addingSeconds(600);
    ended.endedAt = end;
    store.update(ended);
    const Meeting second = addMeeting(Meeting::State::recording, 3200, 3200, true);
    Recovery::run(store, folder.path());
    // The first fails, the second is still recovered.
    EXPECT_EQ(store.meetingRecord(ended.id)->endedAt, end);
    EXPECT_TRUE(store.meetingRecord(ended.id)->transcriptionError);
    EXPECT_EQ(store.meetingRecord(second.id)->you.savedThroughFrame, 3200);
}

TEST_F(RecoveryTest, WithNothingUnfinishedNothingIsWrittenOrLogged) {
    // The headers are as stale as in the other tests; the ready state alone keeps the recovery
    // away from the row and the files.
    Meeting ready = addMeeting(Meeting::State::ready, 8000, 8000, false);
    Recovery::run(store, folder.path());
    EXPECT_EQ(store.meetingRecord(ready.id), ready);
    EXPECT_EQ(headerSizes(ready.you.audioURL), (std::array<std::uint32_t, 2>{36, 0}));
    EXPECT_TRUE(meetingLog().empty());
}

} // namespace
} // namespace tamsel
