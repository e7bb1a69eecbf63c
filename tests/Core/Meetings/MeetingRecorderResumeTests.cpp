// Resuming saved audio at launch, admitting a failed meeting again, and the call-audio health
// signal while a meeting is recorded.
#include "Core/Speech/SpeechEngine.h"
#include "Core/Store/Store.h"
#include "Platform/Net/TransportError.h"
#include "tests/Core/Meetings/RecorderTestSupport.h"
#include "tests/Support/TestFiles.h"

#include <future>

namespace tamsel::testing {
namespace {

// An engine whose preparation always fails, by default with a plain error.
class UnpreparableSpeechEngine final : public SpeechEngine {
public:
    // The inference handed to the base returns an empty transcription and is there to satisfy its
    // constructor; the failure comes from the two overrides below.
    explicit UnpreparableSpeechEngine(std::exception_ptr failure = std::make_exception_ptr(
                                          platform::Error("The speech model could not be downloaded.")))
        : SpeechEngine(SpeechInference([](const std::vector<float>&) { return Transcription{}; })),
          failure_(std::move(failure)) {}
    // Rethrowing the stored pointer keeps the exception's own type, so a TransportError reaches
    // the recorder as one and can be worded differently from a plain error. Both overrides throw
    // the same failure, so it does not matter which one the recorder calls.
    void ensureReady() override { std::rethrow_exception(failure_); }
    void joinPreparation() override { std::rethrow_exception(failure_); }

private:
    std::exception_ptr failure_;
};

// A real engine built on a given inference, which answers any samples with an empty transcription,
// so no model has to be fetched.
std::shared_ptr<SpeechEngine> readyEngine() {
    return std::make_shared<SpeechEngine>(
        SpeechInference([](const std::vector<float>&) { return Transcription{}; }));
}

class MeetingRecorderResumeTest : public RecorderTest {
protected:
    // A meeting whose capture ended at `startSecond`, its audio saved and waiting for transcription.
    Meeting waitingMeeting(std::int64_t startSecond, std::int64_t youFrames = 0,
                           std::int64_t othersFrames = 0) {
        // `youFrames` and `othersFrames` are just what the row claims was saved. No file is
        // written here, so a test can make the files longer, shorter or leave them out, and see
        // how a retry compares the two.
        Meeting meeting;
        meeting.id = platform::UUID::random();
        meeting.startedAt =
            platform::Date::fromSecondsSince1970(1'700'000'000.0 + static_cast<double>(startSecond));
        meeting.endedAt = meeting.startedAt.addingSeconds(60);
        meeting.title = "Call";
        meeting.state = Meeting::State::processing;
        // Both paths lie directly in the meetings folder and carry the random id, so several
        // meetings in one test cannot share a file. A test that needs audio elsewhere changes the
        // path afterwards.
        meeting.you = {meetingsFolder / (meeting.id.uuidString() + "-you.wav"), 0, 0, youFrames};
        meeting.others = {meetingsFolder / (meeting.id.uuidString() + "-others.wav"), 0, 0, othersFrames};
        store->insert(meeting);
        return meeting;
    }

    // A file as a crash leaves it: `frames` frames, and a header last written at a multiple of 16000.
    static void unfinishedFile(const std::filesystem::path& file, std::int64_t frames) {
        std::filesystem::create_directories(file.parent_path());
        // finish() is left out on purpose of the scenario: the header keeps the last periodic
        // count. 20000 frames leave it at 16000, while 12000 or 100 frames leave it at 0.
        WavWriter writer(file);
        // The last chunk is cut to what remains: 20000 frames are twelve chunks of 1600 and one of
        // 800, and 100 frames are a single chunk of 100.
        for (std::int64_t written = 0; written < frames; written += 1600) {
            writer.append(tone(static_cast<std::size_t>(std::min<std::int64_t>(1600, frames - written))));
        }
    }

    // Reads a little-endian 32-bit field of the WAV header. Offset 40 holds the byte length of the
    // samples and offset 4 the RIFF size, which is 36 more. The bytes 00 7D 00 00 give 32000, or
    // 16000 frames of two bytes.
    static std::uint32_t headerField(const std::filesystem::path& file, std::size_t offset) {
        const std::string bytes = readFile(file);
        std::uint32_t value = 0;
        for (std::size_t index = 0; index < 4; ++index) {
            // The cast through unsigned char stops a byte of 0x80 or more from being sign-extended
            // over the higher bits. A file too short for the field makes at() throw.
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(offset + index)))
                     << (8 * index);
        }
        return value;
    }
};

TEST_F(MeetingRecorderResumeTest, AReadyEngineStartsAndWakesTheTranscriber) {
    speech = readyEngine();
    recorder().resumeSavedAudio();
    ASSERT_NE(transcriber(), nullptr);
    EXPECT_EQ(transcriber()->starts, 1);
    EXPECT_EQ(transcriber()->wakes, 1);
}

// The engine whose model could not be downloaded: the meeting's text says it was the speech model.
TEST_F(MeetingRecorderResumeTest, AModelThatCouldNotBeDownloadedIsNamedInTheMeetingsError) {
    speech = std::make_shared<UnpreparableSpeechEngine>(
        std::make_exception_ptr(platform::TransportError(platform::TransportError::Kind::cannotFindHost)));
    const Meeting waiting = waitingMeeting(10);
    recorder().resumeSavedAudio();
    // A transport failure is wrapped in a sentence that names the model and says what to do next.
    // The plain error in the next test is stored word for word.
    EXPECT_EQ(meeting(waiting.id).transcriptionError,
              "The speech model couldn't be downloaded: A server with the specified hostname could not be "
              "found. Check the internet connection, then choose Retry transcript.");
}

TEST_F(MeetingRecorderResumeTest, AnEngineThatCannotBeReadyFailsEveryWaitingMeetingOldestFirst) {
    speech = std::make_shared<UnpreparableSpeechEngine>();
    // Inserted as 20, 10, 30, so neither insertion order nor its reverse matches the expected 10,
    // 20, 30; the order has to come from startedAt.
    const Meeting second = waitingMeeting(20);
    const Meeting first = waitingMeeting(10);
    const Meeting third = waitingMeeting(30);
    LiveLog live(recorder().live());

    recorder().resumeSavedAudio();
    const std::string message = "The speech model could not be downloaded.";
    // Waiting for the count first lets the comparison below check content and order without racing
    // the delivery.
    ASSERT_TRUE(live.waitUntil([](const auto& updates) { return updates.size() == 3; }));
    EXPECT_EQ(live.updates(), (std::vector<LiveUpdate>{
                                  LiveUpdate::transcriptionFailed(first.id, message),
                                  LiveUpdate::transcriptionFailed(second.id, message),
                                  LiveUpdate::transcriptionFailed(third.id, message),
                              }));
    for (const auto& waiting : {first, second, third}) {
        EXPECT_EQ(meeting(waiting.id).transcriptionError, message);
    }
    // With no engine to transcribe with, the failures are written without making a transcriber.
    EXPECT_EQ(*transcribersMade, 0);
}

TEST_F(MeetingRecorderResumeTest, ARetryRecountsTheFilesRepairsTheirHeadersAndWakesTheTranscriber) {
    speech = readyEngine();
    // The row claims 16000 frames for the others while the file gets 20000, as when a crash comes
    // after the last save. The retry has to raise the count to what the file holds.
    const Meeting waiting = waitingMeeting(0, 12000, 16000);
    store->setTranscriptionError("The disk was full.", waiting.id, std::nullopt);
    unfinishedFile(waiting.you.audioURL, 12000);
    unfinishedFile(waiting.others.audioURL, 20000);
    // Checks the starting point: 44 header bytes plus 2 * 20000 sample bytes, under a header that
    // still says 32000 bytes.
    ASSERT_EQ(fileSize(waiting.others.audioURL), 40044u);
    ASSERT_EQ(headerField(waiting.others.audioURL, 40), 2u * 16000);

    recorder().retryTranscription(waiting.id);
    const Meeting row = meeting(waiting.id);
    EXPECT_EQ(row.you.savedThroughFrame, 12000);
    EXPECT_EQ(row.others.savedThroughFrame, 20000);
    EXPECT_EQ(row.transcriptionError, std::nullopt);
    // The recount changes the frame counts but leaves the end time as it was.
    EXPECT_EQ(row.endedAt, waiting.endedAt);
    EXPECT_EQ(headerField(waiting.you.audioURL, 40), 2u * 12000);
    EXPECT_EQ(headerField(waiting.others.audioURL, 40), 2u * 20000);
    EXPECT_EQ(headerField(waiting.others.audioURL, 4), 36u + 2 * 20000);
    EXPECT_EQ(transcriber()->wakes, 1);
}

TEST_F(MeetingRecorderResumeTest, ARefusedRetryKeepsTheMeetingOutWithTheReason) {
    speech = readyEngine();
    struct RefusalCase {
        const char* name;
        std::int64_t othersFile; // frames, or -1 for no file
        // An empty text means the wording is not compared; the row must still hold whatever was
        // thrown.
        std::string error;
    };
    const std::vector<RefusalCase> cases{
        {"a file shorter than what was saved", 8000,
         StoreDurabilityError(StoreDurabilityError::invalidSavedFrames).what()},
        {"a missing file", -1, ""},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // The others' claim of 16000 frames is what gets refused, against 8000 or no file. The
        // 1600 frames written for you exceed their claim of 0, so that channel gives no cause.
        const Meeting waiting = waitingMeeting(0, 0, 16000);
        unfinishedFile(waiting.you.audioURL, 1600);
        if (example.othersFile >= 0) {
            unfinishedFile(waiting.others.audioURL, example.othersFile);
        }
        std::string thrown;
        try {
            recorder().retryTranscription(waiting.id);
            // ADD_FAILURE does not leave the block, so if nothing is thrown the checks below still
            // run with an empty text.
            ADD_FAILURE() << "expected a refusal";
        } catch (const std::exception& error) {
            thrown = error.what();
        }
        if (!example.error.empty()) {
            EXPECT_EQ(thrown, example.error);
        }
        EXPECT_EQ(meeting(waiting.id).transcriptionError, thrown);
        // The claim is not lowered to the 8000 frames found.
        EXPECT_EQ(meeting(waiting.id).others.savedThroughFrame, 16000);
        // Meetings of earlier rounds stay in the store, so this also shows that they are still
        // kept out.
        EXPECT_EQ(store->pendingTranscription(std::nullopt), std::nullopt);
    }
    EXPECT_EQ(*transcribersMade, 0);
}

TEST_F(MeetingRecorderResumeTest, ARetryOfAReadyMeetingTouchesNothingButStillWakesTheTranscriber) {
    speech = readyEngine();
    const Meeting waiting = waitingMeeting(0);
    store->setTranscriptionError(std::nullopt, waiting.id, std::nullopt);
    ASSERT_TRUE(store->finishTranscription(waiting.id));
    // Taken after the meeting has become ready, so the comparison covers the retry alone. No audio
    // was written for it either, and the retry must not create any.
    const Meeting before = meeting(waiting.id);

    recorder().retryTranscription(waiting.id);
    EXPECT_EQ(meeting(waiting.id), before);
    EXPECT_FALSE(std::filesystem::exists(waiting.you.audioURL));
    EXPECT_EQ(transcriber()->starts, 1);
    EXPECT_EQ(transcriber()->wakes, 1);
}

TEST_F(MeetingRecorderResumeTest, ARetryWhileTheEngineCannotBeReadyIsAdmittedAndFailsAgain) {
    speech = std::make_shared<UnpreparableSpeechEngine>();
    const Meeting waiting = waitingMeeting(0);
    store->setTranscriptionError("The disk was full.", waiting.id, std::nullopt);
    unfinishedFile(waiting.you.audioURL, 100);
    unfinishedFile(waiting.others.audioURL, 100);

    EXPECT_NO_THROW(recorder().retryTranscription(waiting.id));
    // The new failure replaces the old one, and the count of 100 shows the files were recounted
    // before the engine failed.
    EXPECT_EQ(meeting(waiting.id).transcriptionError, "The speech model could not be downloaded.");
    EXPECT_EQ(meeting(waiting.id).you.savedThroughFrame, 100);
}

TEST_F(MeetingRecorderResumeTest, ARetryOfAMeetingWhoseAudioLiesElsewhereTouchesNoFile) {
    TemporaryDirectory elsewhere;
    Meeting waiting = waitingMeeting(0);
    waiting.others.audioURL = elsewhere.path() / "others.wav";
    store->update(waiting);
    store->setTranscriptionError("The disk was full.", waiting.id, std::nullopt);
    unfinishedFile(waiting.you.audioURL, 100);
    unfinishedFile(waiting.others.audioURL, 100);
    const std::string before = readFile(waiting.others.audioURL);

    // Calls the admission step directly, without the rest of retryTranscription.
    EXPECT_ANY_THROW(recorder().admitRetry(waiting.id));
    EXPECT_EQ(readFile(waiting.others.audioURL), before);
    // This file is in the right folder, yet its header still says 0: the refusal comes before
    // either channel is repaired or recounted.
    EXPECT_EQ(headerField(waiting.you.audioURL, 40), 0u);
    const Meeting row = meeting(waiting.id);
    EXPECT_EQ(row.you.savedThroughFrame, 0);
    ASSERT_TRUE(row.transcriptionError);
    EXPECT_NE(row.transcriptionError->find("others.wav"), std::string::npos) << *row.transcriptionError;
}

TEST_F(MeetingRecorderResumeTest, CallAudioHealthReachesListenersOnlyWhileTheMeetingRecords) {
    LiveLog live(recorder().live());
    const auto id = recorder().start("Call", "");
    const auto capture = systemAudio->last();
    capture->callAudio(true);
    // Each signal is awaited before the next is sent, which fixes their order in the log.
    ASSERT_TRUE(live.waitFor(LiveUpdate::callAudioLost(true)));
    capture->callAudio(false);
    ASSERT_TRUE(live.waitFor(LiveUpdate::callAudioLost(false)));

    // While the recording stops, the signal is no longer passed on.
    microphone->stopGate.close();
    // The closed gate holds the stop inside the microphone, so it needs a thread of its own while
    // the test sends one more signal.
    auto stopping = std::async(std::launch::async, [&] { recorder().stop(); });
    ASSERT_TRUE(microphone->stopGate.waitUntilHeld());
    capture->callAudio(true);
    // That an update does not come cannot be waited for, so this gives a wrongly forwarded one
    // time to arrive. It would show as a third entry below.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    microphone->stopGate.open();
    stopping.get();
    EXPECT_EQ(live.only<LiveUpdate::CallAudioLost>(),
              (std::vector<LiveUpdate::CallAudioLost>{{true}, {false}}));
    EXPECT_EQ(meeting(id).state, Meeting::State::processing);
}

} // namespace
} // namespace tamsel::testing
