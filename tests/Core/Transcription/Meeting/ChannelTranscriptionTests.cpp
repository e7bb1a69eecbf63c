/*
 * Runs closed meetings through the transcriber and checks what each leaves behind: the sample
 * counts the recognizer was given, the stored segments and progress, and the published updates.
 * Tests that need gaps or earlier progress store them before waking the transcriber, then wait for
 * it to finish. Positions are frames, 16 to the millisecond, so 8192 frames end at 512 ms.
 */
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Audio/Files/AudioFileError.h"
#include "tests/Core/Transcription/Meeting/TranscriberTestSupport.h"
#include "tests/Support/SmallFilesystem.h"

namespace tamsel::testing {
namespace {

using Channel = Segment::Channel;

class ChannelTranscriptionTest : public TranscriberTest {
protected:
    // Transcribes a closed meeting with these "you" samples and no call audio to its end.
    Meeting transcribeClosed(const std::vector<float>& you,
                             const std::function<void(const Meeting&)>& prepare = {}) {
        const Meeting meeting = addMeeting(you, {}, true);
        // Runs before the wake, so that gaps and progress are in the store by the time the
        // transcriber is woken. Calling an empty function would throw.
        if (prepare) {
            prepare(meeting);
        }
        wake();
        EXPECT_TRUE(waitUntilFinished(meeting.id));
        // This is the meeting as it was added; later progress, state and errors have to be read
        // back with stored().
        return meeting;
    }

    struct Stretch {
        std::int64_t startMs;
        std::int64_t endMs;
        friend bool operator==(const Stretch&, const Stretch&) = default;
    };
    std::vector<Stretch> stretches(const platform::UUID& id) const {
        std::vector<Stretch> found;
        for (const auto& segment : segments(id)) {
            found.push_back({segment.startMs, segment.endMs});
        }
        return found;
    }
};

// Speech everywhere but in [from, to).
std::vector<float> speechWithQuiet(std::size_t total, std::size_t from, std::size_t to) {
    // `from` <= `to` <= `total` must hold, because std::fill checks no bounds.
    std::vector<float> samples(total, 0.5f);
    std::fill(samples.begin() + static_cast<std::ptrdiff_t>(from),
              samples.begin() + static_cast<std::ptrdiff_t>(to), 0.0f);
    return samples;
}

TEST_F(ChannelTranscriptionTest, AGapEndsTheOpenUtteranceAndIsCommittedUntranscribed) {
    const Meeting meeting = transcribeClosed(speechWithQuiet(8192, 5000, 6000), [&](const Meeting& added) {
        store->captureGaps(added.id, Channel::you, 5000, 6000, "microphone lost");
    });
    // The read stops at the gap's start; the utterance open there ends with it, and the segmenter
    // starts again at its end.
    EXPECT_EQ(recognizer.sampleCounts(), (std::vector<std::size_t>{5000, 2192}));
    // Frame 5000 is 312.5 ms, stored as 313; frame 6000 is exactly 375 ms.
    EXPECT_EQ(stretches(meeting.id), (std::vector<Stretch>{{0, 313}, {375, 512}}));
    const auto row = stored(meeting.id);
    EXPECT_EQ(row->you.processedThroughFrame, 8192);
    EXPECT_EQ(row->state, Meeting::State::ready);
}

TEST_F(ChannelTranscriptionTest, ARestartInsideAGapActsOnItAtOnce) {
    const Meeting meeting = transcribeClosed(speechWithQuiet(8192, 5000, 6000), [&](const Meeting& added) {
        store->captureGaps(added.id, Channel::you, 5000, 6000, "microphone lost");
        // Puts progress at 5500, in the middle of the gap, with no segments. Reading goes on from
        // 6000, which leaves 8192 - 6000 = 2192 samples and nothing from before the gap.
        store->commitSegments({}, added.id, Channel::you, 0, 5500);
    });
    EXPECT_EQ(recognizer.sampleCounts(), (std::vector<std::size_t>{2192}));
    EXPECT_EQ(stored(meeting.id)->you.processedThroughFrame, 8192);
}

TEST_F(ChannelTranscriptionTest, AZeroLengthGapEndsTheUtteranceOnce) {
    const Meeting meeting = transcribeClosed(constant(8192, 0.5f), [&](const Meeting& added) {
        store->captureGaps(added.id, Channel::you, 2048, 2048, "restarted");
    });
    // 2048 + 6144 is the whole 8192, so the gap splits the speech without dropping a sample; both
    // segments meet at 2048 / 16 = 128 ms.
    EXPECT_EQ(recognizer.sampleCounts(), (std::vector<std::size_t>{2048, 6144}));
    EXPECT_EQ(stretches(meeting.id), (std::vector<Stretch>{{0, 128}, {128, 512}}));
}

TEST_F(ChannelTranscriptionTest, AFullGapQueryIsContinuedAfterItsLastGap) {
    // 64 zero-length gaps fill the first answer; the real gap after them comes with the next load.
    const Meeting meeting = transcribeClosed(speechWithQuiet(8192, 6000, 7000), [&](const Meeting& added) {
        for (int reason = 0; reason < 64; ++reason) {
            store->captureGaps(added.id, Channel::you, 1000, 1000, "restart " + std::to_string(reason));
        }
        store->captureGaps(added.id, Channel::you, 6000, 7000, "microphone lost");
    });
    // The 64 gaps at frame 1000 make a single cut, giving 0-1000, 1000-6000 and 7000-8192. The
    // last two lengths show that the gap at 6000 was loaded too.
    EXPECT_EQ(recognizer.sampleCounts(), (std::vector<std::size_t>{1000, 5000, 1192}));
    EXPECT_EQ(stored(meeting.id)->you.processedThroughFrame, 8192);
}

TEST_F(ChannelTranscriptionTest, ABlankTranscriptionCommitsItsFramesWithoutASegment) {
    recognizer.hear = [](const std::vector<float>&) { return Transcription{.text = " \n ", .words = {}}; };
    const Meeting meeting = transcribeClosed(speechRuns({4096, 12288}));
    EXPECT_EQ(recognizer.sampleCounts().size(), 1u);
    EXPECT_TRUE(segments(meeting.id).empty());
    // Progress covers all 4096 + 12288 frames although the text is only white space, so these
    // frames do not stay behind as unprocessed.
    EXPECT_EQ(stored(meeting.id)->you.processedThroughFrame, 16384);
    EXPECT_EQ(published(), (std::vector<LiveUpdate>{LiveUpdate::state(meeting.id, Meeting::State::ready)}));
}

TEST_F(ChannelTranscriptionTest, WordTimesMoveIntoTheRecordingAndStayInsideTheirSegment) {
    recognizer.hear = [](const std::vector<float>&) {
        return Transcription{.text = " a b c ",
                             .words = {Word{"a", 0, 100}, Word{"b", 250, 9999}, Word{"c", 300, 200}}};
    };
    // The utterance starts at frame 8192 (512 ms), three quiet frames before its speech, and keeps 3200
    // samples of its silence.
    const Meeting meeting = transcribeClosed(speechRuns({0, 20480, 4096, 12288}));
    const auto stored = segments(meeting.id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text, "a b c");
    EXPECT_EQ(stored[0].startMs, 512);
    // Speech from 20480, its 4096 frames and the 3200 kept after it end at frame 27776, which is
    // 1736 ms.
    EXPECT_EQ(stored[0].endMs, 1736);
    // Word times are shifted by the segment's 512 ms and held to its end: "b" starts at 250 + 512
    // = 762, and its 9999 becomes 1736. "c" ends before it starts, so its end is raised to its
    // start, 812.
    EXPECT_EQ(stored[0].words,
              (std::vector<Word>{Word{"a", 512, 612}, Word{"b", 762, 1736}, Word{"c", 812, 812}}));
    const auto updates = published();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0], LiveUpdate::segment(stored[0]));
    EXPECT_EQ(updates[1], LiveUpdate::state(meeting.id, Meeting::State::ready));
}

TEST_F(ChannelTranscriptionTest, ProgressBeyondTheSavedAudioIsACorruptFile) {
    const Meeting meeting = transcribeClosed(constant(4096, 0.0f), [&](const Meeting& added) {
        // The call's channel was added without audio, so a progress of 10 frames lies past its
        // end.
        store->commitSegments({}, added.id, Channel::others, 0, 10);
    });
    const std::string corrupt = AudioFileError::corruptFile().what();
    EXPECT_EQ(stored(meeting.id)->transcriptionError, corrupt);
    EXPECT_EQ(published(), (std::vector<LiveUpdate>{LiveUpdate::transcriptionFailed(meeting.id, corrupt)}));
}

// A transcription that fails while the disk is full, so that not even its failure can be stored, says why
// it stopped in the app's words, never SQLite's.
TEST_F(ChannelTranscriptionTest, AFailureTheFullDiskKeepsFromBeingStoredIsToldInTheAppsWords) {
    // Outside the namespace this only runs the same test again inside one; the rest of the body is
    // for that inner run.
    if (!SmallFilesystem::insideNamespace()) {
        return SmallFilesystem::runCurrentTestInNamespace();
    }
    SmallFilesystem disk(folder.path() / "Disk", 2 * 1024 * 1024);
    // Replaced before the meeting is added, so that the meeting and its failure belong to the
    // store on the small disk.
    store = std::make_shared<Store>(disk.folder() / "Support");
    recognizer.hear = [&](const std::vector<float>&) -> Transcription {
        // Filled only once audio is being heard, when the meeting is already stored, and before
        // the throw, so that it is the failure that finds no room.
        disk.fill();
        throw std::runtime_error("decoder failed");
    };
    const Meeting meeting = addMeeting(speechRuns({0, 8192, 4096, 12288}), {}, true);
    wake();
    ASSERT_TRUE(waitUntilFinished(meeting.id));
    EXPECT_EQ(published(),
              (std::vector<LiveUpdate>{LiveUpdate::transcriptionFailed(meeting.id, "decoder failed")}));
    disk.empty();
}

TEST_F(ChannelTranscriptionTest, AFileShorterThanItsSavedCountFailsTheMeetingWithTheReadersMessage) {
    const Meeting meeting = transcribeClosed(constant(4096, 0.0f), [&](const Meeting& added) {
        // Claims 8192 saved frames for a file of 4096. Dereferencing `endedAt` relies on the
        // meeting having been added closed.
        store->setSavedFrames(added.id, 8192, 0, *added.endedAt, std::nullopt, std::nullopt);
    });
    EXPECT_EQ(stored(meeting.id)->transcriptionError, "Invalid saved PCM range");
}

TEST_F(ChannelTranscriptionTest, ProgressEqualToTheSavedAudioReadsNothing) {
    const Meeting meeting = transcribeClosed(constant(4096, 0.5f), [&](const Meeting& added) {
        store->commitSegments({}, added.id, Channel::you, 0, 4096);
    });
    // The samples are speech throughout, so an empty list here means that none of them was passed
    // on, not that they were quiet.
    EXPECT_TRUE(recognizer.sampleCounts().empty());
    EXPECT_EQ(stored(meeting.id)->state, Meeting::State::ready);
}

} // namespace
} // namespace tamsel::testing
