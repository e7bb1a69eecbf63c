// Compression of finished recordings against a real store and real WAV and m4a files.
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "Audio/Files/WavCompressor.h"
#include "Audio/Files/WavWriter.h"
#include "Core/Meetings/Compression/Compression.h"
#include "Core/Store/Store.h"
#include "Platform/Media/AudioFileDecoder.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Core/Store/StoreTestSupport.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace tamsel {
namespace {

namespace fs = std::filesystem;
using Channel = Segment::Channel;

// A recording of `frames` frames as the recorder leaves it: a quiet tone, or silence for long ones
// (written without touching the disk's blocks).
fs::path writeRecording(const fs::path& url, std::int64_t frames) {
    // A length of 0 takes the tone branch with no samples and leaves a file of only its header,
    // which one test below relies on. At 16000 frames a second, the limit of 160000 is ten
    // seconds.
    WavWriter writer(url);
    if (frames > 160000) {
        writer.appendSilence(frames);
    } else {
        std::vector<float> samples(static_cast<std::size_t>(frames));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.25f * std::sin(static_cast<float>(i) * 0.07f);
        }
        writer.append(samples);
    }
    // The file has to be finished before its path is handed out, because the callers read or
    // compress it straight away.
    writer.finish();
    return url;
}

// Asks the decoder for the length instead of going by the file's size, so a WAV and an m4a are
// measured in the same unit: one second is 16000 in either.
std::int64_t playedFrames(const fs::path& url) {
    return platform::AudioFileDecoder(url).skipToEnd();
}

// audioFiles gives the WAV at index 0 and the m4a at index 1.
fs::path m4aOf(const fs::path& wav) {
    return Compression::audioFiles(wav)[1];
}

// Adds recordings and a log capture to the store and data folder that StoreTest provides. Tests
// insert a meeting, run a pass and then look at three things: the stored row, the files on disk
// and the logged lines.
class CompressionTest : public testing::StoreTest {
protected:
    // meetings_ already has its value here although it is declared further down, since member
    // initialisers run before the constructor's body.
    CompressionTest() { fs::create_directories(meetings_); }

    // A ready meeting transcribed through every saved frame, its two WAVs written.
    Meeting readyMeeting(std::int64_t youFrames = 16000, std::int64_t othersFrames = 8000) {
        Meeting meeting = testing::newMeeting();
        meeting.state = Meeting::State::ready;
        // Both frame marks equal the length of the file, which is what makes a ready meeting
        // qualify. A test that lowers or clears one of them takes that away.
        meeting.you = {meetings_ / (meeting.id.uuidString() + "-you.wav"), 0, youFrames, youFrames};
        meeting.others = {meetings_ / (meeting.id.uuidString() + "-others.wav"), 0, othersFrames,
                          othersFrames};
        writeRecording(meeting.you.audioURL, youFrames);
        writeRecording(meeting.others.audioURL, othersFrames);
        // Returned without being stored, so that a test can change the meeting before it inserts
        // it.
        return meeting;
    }

    // value() throws when the row is gone and so fails the test. Where a missing row is expected,
    // meetingRecord is asked directly.
    Meeting stored(const platform::UUID& id) const { return store_.meetingRecord(id).value(); }

    // What compression logged, in order.
    std::vector<std::string> logged() const {
        std::vector<std::string> messages;
        for (const platform::LogEntry& entry : log_.entries()) {
            // Other parts, such as the store, may log as well; their lines would spoil the checks
            // for an empty log.
            if (entry.subsystem == "com.tamselvoice" && entry.category == "meeting") {
                messages.push_back(entry.message);
            }
        }
        return messages;
    }

    fs::path meetings_ = folder_.path() / "Meetings";
    platform::LogCapture log_;
};

// A channel goes through three steps: the m4a is written beside the WAV, the row is pointed at it,
// and only then is the WAV deleted. A pass that stops in between therefore leaves the row naming a
// file that exists.
TEST_F(CompressionTest, AReadyMeetingProcessedThroughItsSavedFramesMovesToM4a) {
    const Meeting meeting = readyMeeting();
    store_.insert(meeting);

    Compression::run(store_, folder_.path());

    const Meeting after = stored(meeting.id);
    EXPECT_EQ(after.you.audioURL, m4aOf(meeting.you.audioURL));
    EXPECT_EQ(after.others.audioURL, m4aOf(meeting.others.audioURL));
    EXPECT_FALSE(fs::exists(meeting.you.audioURL));
    EXPECT_FALSE(fs::exists(meeting.others.audioURL));
    // The m4a has to play exactly as many frames as the WAV held, with no padding added at either
    // end.
    EXPECT_EQ(playedFrames(after.you.audioURL), 16000);
    EXPECT_EQ(playedFrames(after.others.audioURL), 8000);
    EXPECT_TRUE(logged().empty());

    // A second pass finds nothing left to do.
    Compression::run(store_, folder_.path());
    // The whole record is compared, so a second pass may not touch any other field either.
    EXPECT_EQ(stored(meeting.id), after);
    EXPECT_TRUE(logged().empty());
}

// There are two ways to qualify. Either the meeting is ready, has no error and both channels are
// processed through their saved frames, or a channel has no processed mark at all, in which case a
// failed state or an error does not matter. The decision is for the whole meeting: one channel
// that falls short holds back the other too.
TEST_F(CompressionTest, OnlyFinishedMeetingsOrOnesWithoutAProcessedMarkQualify) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(Meeting&);
        bool compressed;
    };
    const Case cases[] = {
        {"transcription error", [](Meeting& m) { m.transcriptionError = "Speech model failed"; }, false},
        {"others short of its saved frames", [](Meeting& m) { m.others.processedThroughFrame = 4000; },
         false},
        {"you short of its saved frames", [](Meeting& m) { m.you.processedThroughFrame = 100; }, false},
        {"others without marks",
         [](Meeting& m) {
             m.others.processedThroughFrame.reset();
             m.others.savedThroughFrame.reset();
         },
         true},
        {"others without a saved mark", [](Meeting& m) { m.others.savedThroughFrame.reset(); }, false},
        {"still processing", [](Meeting& m) { m.state = Meeting::State::processing; }, false},
        {"failed", [](Meeting& m) { m.state = Meeting::State::failed; }, false},
        {"failed, you without a processed mark",
         [](Meeting& m) {
             m.state = Meeting::State::failed;
             m.transcriptionError = "Speech model failed";
             m.you.processedThroughFrame.reset();
         },
         true},
        {"ready with an error, you without any mark",
         [](Meeting& m) {
             m.transcriptionError = "Speech model failed";
             m.you.processedThroughFrame.reset();
             m.you.savedThroughFrame.reset();
             // 0 of 8000 frames processed would hold the meeting back by the first way; the
             // missing mark on the other channel outweighs it.
             m.others.processedThroughFrame = 0;
         },
         true},
    };
    for (const Case& item : cases) {
        // Meetings from earlier cases stay in the store and are met again by each later pass, so
        // the empty log at the end covers them too.
        Meeting meeting = readyMeeting();
        item.change(meeting);
        store_.insert(meeting);
        Compression::run(store_, folder_.path());
        const Meeting after = stored(meeting.id);
        EXPECT_EQ(after.you.audioURL != meeting.you.audioURL, item.compressed) << item.name;
        EXPECT_EQ(after.others.audioURL != meeting.others.audioURL, item.compressed) << item.name;
        EXPECT_EQ(fs::exists(meeting.you.audioURL), !item.compressed) << item.name;
    }
    EXPECT_TRUE(logged().empty());
}

// What counts is where a file really lies, not how its path reads. The second and third cases have
// paths inside the data folder that lead out of it through a link, and a comparison of the path
// text alone would let them pass.
TEST_F(CompressionTest, AWavOutsideTheDataFolderIsNeitherConvertedNorRemoved) {
    testing::TemporaryDirectory elsewhere;
    // A folder inside the data folder that leads out of it.
    fs::create_directory_symlink(elsewhere.path(), folder_.path() / "linked");
    // And a file inside that is a link to one outside.
    writeRecording(elsewhere.path() / "target.wav", 16000);
    fs::create_symlink(elsewhere.path() / "target.wav", meetings_ / "link.wav");
    const fs::path cases[] = {elsewhere.path() / "call.wav", folder_.path() / "linked" / "call.wav",
                              meetings_ / "link.wav"};
    for (const fs::path& outside : cases) {
        Meeting meeting = readyMeeting();
        // Links are followed here. link.wav exists through its target, and the second case finds
        // the call.wav that the first one wrote, so neither is written anew.
        if (!fs::exists(outside)) {
            writeRecording(outside, 16000);
        }
        // The content is kept for comparison, because a file could still exist afterwards and yet
        // have been rewritten.
        const std::string before = testing::readFile(outside);
        meeting.you.audioURL = outside;
        store_.insert(meeting);
        const std::size_t loggedBefore = logged().size();

        Compression::run(store_, folder_.path());

        EXPECT_EQ(stored(meeting.id).you.audioURL, outside) << outside;
        EXPECT_TRUE(fs::exists(outside)) << outside;
        EXPECT_EQ(testing::readFile(outside), before) << outside;
        EXPECT_FALSE(fs::exists(m4aOf(outside))) << outside;
        // Following the link and putting the m4a beside its target would also be a write outside
        // the folder.
        EXPECT_FALSE(fs::exists(m4aOf(elsewhere.path() / "target.wav"))) << outside;
        const auto lines = logged();
        ASSERT_EQ(lines.size(), loggedBefore + 1) << outside;
        EXPECT_EQ(lines.back(), "compression skipped for " + meeting.id.uuidString() +
                                    " you: audio outside the data folder");
        // The channel inside is compressed as ever.
        EXPECT_EQ(stored(meeting.id).others.audioURL, m4aOf(meeting.others.audioURL)) << outside;
        // Not met again by the next meeting's pass.
        store_.deleteMeeting(meeting.id);
    }
}

// The limit is 57600000 frames and applies to each channel by itself: you is exactly at it and is
// converted, others is one frame over and keeps its WAV. Being too long is not an error, so
// nothing is logged.
TEST_F(CompressionTest, AnHourIsCompressedAndAFrameMoreIsNot) {
    const std::int64_t hour = 3600 * 16000;
    const Meeting meeting = readyMeeting(hour, hour + 1);
    store_.insert(meeting);

    Compression::run(store_, folder_.path());

    const Meeting after = stored(meeting.id);
    EXPECT_EQ(after.you.audioURL, m4aOf(meeting.you.audioURL));
    EXPECT_EQ(playedFrames(after.you.audioURL), hour);
    EXPECT_EQ(after.others.audioURL, meeting.others.audioURL);
    EXPECT_FALSE(fs::exists(m4aOf(meeting.others.audioURL)));
    EXPECT_TRUE(logged().empty());
}

// Both marks are 0 and so agree, which means the meeting qualifies. It is the empty recording
// itself that is passed over, and the row stays as it was.
TEST_F(CompressionTest, AWavOfOnlyItsHeaderIsLeftAloneSilently) {
    const Meeting meeting = readyMeeting(0, 0);
    store_.insert(meeting);
    ASSERT_EQ(fs::file_size(meeting.you.audioURL), 44u);

    Compression::run(store_, folder_.path());

    EXPECT_EQ(stored(meeting.id), meeting);
    EXPECT_TRUE(fs::exists(meeting.you.audioURL));
    EXPECT_FALSE(fs::exists(m4aOf(meeting.you.audioURL)));
    EXPECT_TRUE(logged().empty());
}

// The row may vanish while a file is being converted. The swap then finds nothing to update, and
// the new m4a has to go, since no row would ever name it. The WAV is deleted only after a
// successful swap, so it stays.
TEST_F(CompressionTest, AMeetingDeletedBeforeTheSwapKeepsItsWavAndLosesTheNewM4a) {
    const Meeting meeting = readyMeeting();
    store_.insert(meeting);
    // As a pass read it, just before the user deleted it.
    const Meeting scanned = stored(meeting.id);
    ASSERT_TRUE(store_.deleteMeeting(meeting.id));

    // compress is called directly with the record read earlier; run would scan the store afresh
    // and not find the meeting.
    Compression::compress(scanned.you.audioURL, Channel::you, scanned.id, store_);

    EXPECT_TRUE(fs::exists(meeting.you.audioURL));
    EXPECT_FALSE(fs::exists(m4aOf(meeting.you.audioURL)));
    EXPECT_FALSE(store_.meetingRecord(meeting.id));
}

TEST_F(CompressionTest, AWavLeftBesideItsStoredM4aIsDeletedWhenTheyMatch) {
    Meeting meeting = readyMeeting();
    // A pass that stopped between the swap and the deletion.
    meeting.you.audioURL = WavCompressor::compress(meeting.you.audioURL);
    store_.insert(meeting);
    const fs::path wav = Compression::audioFiles(meeting.you.audioURL)[0];
    ASSERT_TRUE(fs::exists(wav));

    Compression::run(store_, folder_.path());

    EXPECT_EQ(stored(meeting.id).you.audioURL, meeting.you.audioURL);
    EXPECT_FALSE(fs::exists(wav));
    EXPECT_EQ(playedFrames(meeting.you.audioURL), 16000);
    EXPECT_TRUE(logged().empty());
}

// It takes two passes. The first only points the row back at the WAV and logs it, leaving both
// files; the second meets an ordinary WAV, replaces the old m4a and deletes the WAV.
TEST_F(CompressionTest, AWavThatDiffersFromItsStoredM4aTakesTheRowBackAndIsCompressedAgain) {
    Meeting meeting = readyMeeting();
    const fs::path wav = meeting.you.audioURL;
    meeting.you.audioURL = WavCompressor::compress(wav);
    store_.insert(meeting);
    // The WAV is now 500 frames longer than the m4a made from it, so deleting it would lose sound.
    writeRecording(wav, 16500);

    Compression::run(store_, folder_.path());

    EXPECT_EQ(stored(meeting.id).you.audioURL, wav);
    EXPECT_TRUE(fs::exists(wav));
    EXPECT_TRUE(fs::exists(meeting.you.audioURL));
    EXPECT_EQ(logged(), std::vector<std::string>{"m4a for " + meeting.id.uuidString() +
                                                 " you does not match its WAV; back to the WAV"});

    Compression::run(store_, folder_.path());

    EXPECT_EQ(stored(meeting.id).you.audioURL, meeting.you.audioURL);
    EXPECT_FALSE(fs::exists(wav));
    // 16500 shows that the m4a was made again from the new WAV, not merely accepted at its old
    // 16000.
    EXPECT_EQ(playedFrames(meeting.you.audioURL), 16500);
    // Still the one line from the first pass; the second had nothing to report.
    EXPECT_EQ(logged().size(), 1u);
}

// An m4a that cannot be decoded must not cost the recording its WAV. The decoding error is treated
// like a difference in length, with the same log line and the row turned back, and the unreadable
// file is left where it is.
TEST_F(CompressionTest, AnUnreadableM4aBesideItsWavCountsAsAMismatch) {
    Meeting meeting = readyMeeting();
    const fs::path wav = meeting.you.audioURL;
    meeting.you.audioURL = m4aOf(wav);
    testing::writeFile(meeting.you.audioURL, "no audio in here");
    store_.insert(meeting);

    Compression::compress(meeting.you.audioURL, Channel::you, meeting.id, store_);

    EXPECT_EQ(stored(meeting.id).you.audioURL, wav);
    EXPECT_TRUE(fs::exists(meeting.you.audioURL));
    EXPECT_EQ(logged(), std::vector<std::string>{"m4a for " + meeting.id.uuidString() +
                                                 " you does not match its WAV; back to the WAV"});
}

// The row is unchanged after a failure, so the meeting qualifies again and the next pass tries and
// logs once more.
TEST_F(CompressionTest, AMissingFileIsLoggedOnEveryPassAndChangesNothing) {
    Meeting meeting = readyMeeting();
    fs::remove(meeting.you.audioURL);
    store_.insert(meeting);

    Compression::run(store_, folder_.path());
    Compression::run(store_, folder_.path());

    const std::string line = "compression failed for " + meeting.id.uuidString() + " you: ";
    const auto lines = logged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with(line)) << lines[0];
    EXPECT_TRUE(lines[1].starts_with(line)) << lines[1];
    // The rest of the line is the error's own text, so only the name of the missing file is looked
    // for in it.
    EXPECT_NE(lines[0].find(meeting.you.audioURL.filename().string()), std::string::npos) << lines[0];
    const Meeting after = stored(meeting.id);
    EXPECT_EQ(after.you.audioURL, meeting.you.audioURL);
    // The other channel goes on regardless.
    EXPECT_EQ(after.others.audioURL, m4aOf(meeting.others.audioURL));
}

TEST_F(CompressionTest, AStoreThatCannotBeReadEndsThePass) {
    // Renaming the table makes the scan's query fail while the database itself stays open.
    store_.write([](Database& database) { database.execute("ALTER TABLE meeting RENAME TO meeting_gone"); });

    // The error must not leave run: an exception here would fail the test before the log is looked
    // at.
    Compression::run(store_, folder_.path());

    const auto lines = logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("compression scan failed: ")) << lines[0];
}

// Works on the path alone, since neither file exists here. The order is fixed whichever form is
// given, and the helpers and tests above rely on the indexes.
TEST(CompressionAudioFilesTest, EitherFormGivesTheWavThenTheM4a) {
    const std::array<fs::path, 2> files{"/data/Meetings/A-you.wav", "/data/Meetings/A-you.m4a"};
    EXPECT_EQ(Compression::audioFiles("/data/Meetings/A-you.wav"), files);
    EXPECT_EQ(Compression::audioFiles("/data/Meetings/A-you.m4a"), files);
}

} // namespace
} // namespace tamsel
