/*
 * Transcribes scripted speech and silence given as sample arrays, WAV files and PCM buffers, and
 * checks the text, duration, progress stream and temporary files. A test takes the manager's
 * progress stream before it transcribes and drains it afterwards, since the session ends with the
 * run. Which route a file took is read from the log: messages under "AudioSourceFactory" mark the
 * disk-backed one. Temporary files are looked for in a folder private to the test, to which the
 * fixture points TMPDIR.
 */
#include "Sonqua/ASR/Transcription/AsrTranscription.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

#include "Platform/Foundation/CancellationError.h"
#include "Sonqua/Audio/AudioSourceFactory.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Sonqua/ASR/LongAudio/LongAudioScript.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/Audio/ConverterFixtures.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using sonqua::ASRConfig;
using sonqua::ASRError;
using sonqua::TdtDecoderState;
using sonqua::AsrTranscription::transcribe;
using sonqua::AsrTranscription::transcribeDiskBacked;
using tamsel::testing::LongAudioRecognizer;
using tamsel::testing::LongAudioScript;
using tamsel::testing::RecognizerLog;

// Everything a progress stream delivered, and whether it ended with an error.
struct Progress {
    std::vector<double> values;
    bool failed = false;
};

// Reads until the stream yields no value or throws. Values that arrived before an error are kept,
// so a cancelled run can still show the 0.0 it started with.
Progress drain(sonqua::ProgressEmitter::Stream& stream) {
    Progress progress;
    try {
        while (const auto value = stream.next())
            progress.values.push_back(*value);
    } catch (const std::exception&) {
        progress.failed = true;
    }
    return progress;
}

// Runs from 0 to 1 and ends.
void expectCompleteRun(const Progress& progress) {
    // Three values mean at least one between the start and the end. Stopping here on failure also
    // keeps front and back from being called on an empty vector.
    ASSERT_GE(progress.values.size(), 3u) << ::testing::PrintToString(progress.values);
    EXPECT_EQ(progress.values.front(), 0.0);
    EXPECT_EQ(progress.values.back(), 1.0);
    EXPECT_TRUE(std::all_of(progress.values.begin(), progress.values.end(),
                            [](double value) { return value >= 0 && value <= 1; }));
    EXPECT_FALSE(progress.failed);
}

ASRConfig streaming(bool enabled) {
    ASRConfig config;
    config.streamingEnabled = enabled;
    return config;
}

// Recordings are written as 16 kHz float WAV files, which reach the models sample for sample; temporary
// sample files go to a folder of the test's own.
class AsrTranscriptionTest : public ::testing::Test {
protected:
    // TMPDIR has to be set before the test body runs, and SetUp then creates the folder it names.
    AsrTranscriptionTest() { environment.set("TMPDIR", (directory.path() / "tmp").string()); }
    void SetUp() override { fs::create_directory(directory.path() / "tmp"); }

    fs::path writeScript(const char* name, const std::vector<float>& samples) const {
        return tamsel::testing::writeWav(
            directory.path() / name, 16000, 1, static_cast<std::int64_t>(samples.size()),
            [&](std::int64_t frame, int) { return samples[static_cast<std::size_t>(frame)]; },
            tamsel::testing::WavSamples::float32);
    }
    // True when the per-user folder was never created as well as when it is empty, so the check
    // also suits runs that write no temporary file.
    bool noTemporaryFiles() const {
        const fs::path folder = directory.path() / "tmp" / ("sonqua-" + std::to_string(::geteuid()));
        return !fs::exists(folder) || fs::is_empty(folder);
    }

    tamsel::testing::TemporaryDirectory directory;
    // Declared after the directory and therefore destroyed before it.
    tamsel::testing::ScopedEnvironment environment;
    TdtDecoderState state = TdtDecoderState::make(2);
};

TEST_F(AsrTranscriptionTest, OnlyLongSampleArraysUseTheProgressSession) {
    LongAudioRecognizer recognizer;
    const auto open = recognizer.manager.transcriptionProgressStream();
    // 240,000 samples are 15 seconds at 16 kHz, which still counts as short.
    transcribe(recognizer.manager, std::vector<float>(240000), state);
    // Getting the same stream back shows that no session was finished in between. It is kept and
    // drained after the long run, which reports to it.
    EXPECT_EQ(recognizer.manager.transcriptionProgressStream(), open); // untouched, still open

    const LongAudioScript script = LongAudioScript::sentences(20);
    const auto result = transcribe(recognizer.manager, script.signal().samples(), state);
    EXPECT_TRUE(result.text.starts_with("The quick brown fox")) << result.text;
    expectCompleteRun(drain(*open));

    // A failure ends the session with the error.
    std::stop_source cancelled;
    // Stop is requested before the run begins, so the outcome does not depend on timing.
    cancelled.request_stop();
    // The finished run used up the earlier stream, so a new one is taken for the run that fails.
    const auto next = recognizer.manager.transcriptionProgressStream();
    EXPECT_THROW(
        transcribe(recognizer.manager, script.signal().samples(), state, std::nullopt, cancelled.get_token()),
        platform::CancellationError);
    const Progress failed = drain(*next);
    EXPECT_TRUE(failed.failed);
    // The session had begun, and delivered its 0.0, before the cancellation ended it.
    EXPECT_EQ(failed.values, std::vector<double>{0.0});
}

TEST_F(AsrTranscriptionTest, AFortySecondFileIsTranscribedFromDiskWithProgressAndNoFileLeft) {
    const LongAudioScript script = LongAudioScript::sentences(40);
    // Forty seconds are 640,000 samples, above the 480,000 at which the threshold test below draws
    // the line.
    const fs::path file = writeScript("speech.wav", script.signal().samples());
    {
        RecognizerLog log("AudioSourceFactory");
        LongAudioRecognizer recognizer;
        const auto stream = recognizer.manager.transcriptionProgressStream();
        const auto result = transcribe(recognizer.manager, file, state);
        EXPECT_TRUE(result.text.starts_with("The quick brown fox")) << result.text;
        EXPECT_DOUBLE_EQ(result.duration, 40.0);
        expectCompleteRun(drain(*stream));
        EXPECT_FALSE(log.messages().empty()); // the file went the disk-backed way
        // Checked while the recognizer is still alive, so the clean-up must come from the
        // transcription itself and not from the recognizer's destruction.
        EXPECT_TRUE(noTemporaryFiles());
    }
    {
        // A separate recognizer gives the cancelled run its own progress session.
        LongAudioRecognizer recognizer;
        const auto stream = recognizer.manager.transcriptionProgressStream();
        std::stop_source cancelled;
        cancelled.request_stop();
        EXPECT_THROW(transcribe(recognizer.manager, file, state, std::nullopt, cancelled.get_token()),
                     platform::CancellationError);
        EXPECT_TRUE(drain(*stream).failed);
        EXPECT_TRUE(noTemporaryFiles());
    }
}

TEST_F(AsrTranscriptionTest, FilesBeyondTheStreamingThresholdGoTheDiskBackedWay) {
    struct Case {
        std::size_t samples;
        bool streamingEnabled;
        bool diskBacked;
    };
    // 480,000 samples are 30 seconds. Exactly that many stay off the disk-backed route and one
    // more takes it, but not when streaming is disabled, whatever the length.
    for (const Case c : {Case{480000, true, false}, Case{480001, true, true}, Case{480001, false, false}}) {
        const fs::path file = writeScript("silence.wav", std::vector<float>(c.samples));
        RecognizerLog log("AudioSourceFactory");
        LongAudioRecognizer recognizer(streaming(c.streamingEnabled));
        const auto result = transcribe(recognizer.manager, file, state);
        // The duration counts samples exactly: 480,001 gives 30.0000625 seconds.
        EXPECT_DOUBLE_EQ(result.duration, static_cast<double>(c.samples) / 16000) << c.samples;
        // The log is created anew for each case, so messages from an earlier file cannot count
        // here.
        EXPECT_EQ(!log.messages().empty(), c.diskBacked) << c.samples << ", streaming " << c.streamingEnabled;
    }
}

TEST_F(AsrTranscriptionTest, DiskBackedTranscriptionChecksTheManagerAndTheLength) {
    LongAudioRecognizer recognizer;
    // Gives the case of an ASRError, or nothing when the transcription succeeds. Other exceptions
    // pass through, which is why the missing file is checked separately with EXPECT_THROW.
    const auto errorCase = [&](const fs::path& file) {
        try {
            transcribeDiskBacked(recognizer.manager, file, state);
        } catch (const ASRError& error) {
            return std::optional(error.errorCase());
        }
        return std::optional<ASRError::Case>();
    };
    // 4,800 samples, 0.3 seconds, is the shortest accepted length; one fewer is refused, and the
    // refusal must leave no temporary file either.
    EXPECT_EQ(errorCase(writeScript("short.wav", std::vector<float>(4799))),
              ASRError::Case::invalidAudioData);
    EXPECT_TRUE(noTemporaryFiles());
    EXPECT_EQ(errorCase(writeScript("enough.wav", std::vector<float>(4800))), std::nullopt);
    EXPECT_THROW(transcribeDiskBacked(recognizer.manager, directory.path() / "missing.wav", state),
                 sonqua::AudioSourceError);
    recognizer.manager.cleanup();
    // This file was transcribed a moment ago, so the error can only come from the manager having
    // been cleaned up.
    EXPECT_EQ(errorCase(directory.path() / "enough.wav"), ASRError::Case::notInitialized);
    EXPECT_TRUE(noTemporaryFiles());
}

TEST_F(AsrTranscriptionTest, BuffersAreTakenAsTheyAreInTheTargetFormatAndConvertedOtherwise) {
    const std::vector<float> samples = LongAudioScript::sentences(5).signal().samples();
    const auto frames = static_cast<std::uint32_t>(samples.size());
    // Channel 0 carries the speech and a second channel is silent. The expected text is the same
    // for both layouts.
    const auto buffer = [&](std::uint32_t channels, bool interleaved) {
        const auto format = platform::AudioFormat::make(platform::AudioFormat::CommonFormat::pcmFloat32,
                                                        16000, channels, interleaved);
        auto made = platform::AudioPCMBuffer::make(*format, frames);
        made->setFrameLength(frames);
        // Multiplying by the stride steps over the other channel's samples when the buffer is
        // interleaved, and indexes plainly when it is not.
        for (std::uint32_t c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < frames; ++i)
                made->floatChannelData(c)[i * made->stride()] = c == 0 ? samples[i] : 0.0f;
        return *made;
    };
    LongAudioRecognizer recognizer;
    const std::string expected = transcribe(recognizer.manager, samples, state).text;
    EXPECT_TRUE(expected.starts_with("The quick brown fox")) << expected;
    for (const auto& [channels, interleaved] : {std::pair{1u, false}, std::pair{2u, true}}) {
        // The earlier runs have used this state. A new one gives each buffer the same start as the
        // sample array had, so a different text would point to the buffer handling.
        state = TdtDecoderState::make(2);
        EXPECT_EQ(transcribe(recognizer.manager, buffer(channels, interleaved), state).text, expected)
            << channels;
    }
}

} // namespace
