/*
 * Converts WAV files into raw float files through AudioSourceFactory and compares them with the
 * samples AudioConverter produces in memory. The fixture points TMPDIR into a directory of its
 * own, so the tests can look at the folder the factory creates there, its permissions and what
 * remains in it. A source that was made keeps its file until cleanup is called, whereas a failed
 * call has to leave none.
 */
#include "Sonqua/Audio/AudioSourceFactory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Sonqua/Audio/AudioConverter.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/Audio/ConverterFixtures.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using sonqua::AudioSourceError;
using sonqua::AudioSourceFactory;
using tamsel::testing::sineWave;
using tamsel::testing::writeWav;

// Temporary files go to a folder of the test's own.
class DiskBackedSourceTest : public ::testing::Test {
protected:
    // The factory member already exists when this body runs, so the temporary folder has to be
    // looked up when a source is made, not when the factory is built.
    DiskBackedSourceTest() { environment.set("TMPDIR", (directory.path() / "tmp").string()); }
    void SetUp() override { fs::create_directory(directory.path() / "tmp"); }

    // The folder name carries the effective user id, for example sonqua-1000 for user 1000.
    fs::path privateFolder() const {
        return directory.path() / "tmp" / ("sonqua-" + std::to_string(::geteuid()));
    }
    std::vector<fs::path> leftovers() const {
        std::vector<fs::path> files;
        // A call can fail before the folder is made. A missing folder counts as no leftovers,
        // where the iterator would throw.
        if (fs::exists(privateFolder()))
            for (const auto& entry : fs::directory_iterator(privateFolder()))
                files.push_back(entry.path());
        return files;
    }
    // Checks the error text and also that the failed call left no file. An exception of another
    // type is not caught here and fails the test.
    void expectSourceError(const std::string& description, const fs::path& file, std::int64_t rate = 16000) {
        try {
            factory.makeDiskBackedSource(file, rate);
            ADD_FAILURE() << "no error, expected " << description;
        } catch (const AudioSourceError& error) {
            EXPECT_EQ(error.errorDescription(), description);
        }
        EXPECT_TRUE(leftovers().empty());
    }

    // Declared first because the constructor takes its path for the environment; it is also
    // destroyed last.
    tamsel::testing::TemporaryDirectory directory;
    tamsel::testing::ScopedEnvironment environment;
    AudioSourceFactory factory;
};

std::vector<float> allSamples(const sonqua::AudioSampleSource& source) {
    std::vector<float> samples(static_cast<std::size_t>(source.sampleCount()));
    source.copySamples(samples, 0, source.sampleCount());
    return samples;
}

TEST_F(DiskBackedSourceTest, StreamsAFileIntoAPrivateSampleFileLikeTheInMemoryConversion) {
    tamsel::testing::RecognizerLog log("AudioSourceFactory");
    // The 17 frames beyond three seconds give the conversion an uneven end: 132317 frames at 44.1
    // kHz are about 48006 samples at 16 kHz.
    const fs::path wav = writeWav(directory.path() / "a.wav", 44100, 2, 3 * 44100 + 17, sineWave(440, 44100));
    const auto [source, loadDuration] = factory.makeDiskBackedSource(wav, 16000);
    EXPECT_GE(loadDuration, 0);

    // The samples the in-memory path reads, one file sample per 4 bytes.
    const auto expected = sonqua::AudioConverter().resampleAudioFile(wav);
    // Compared exactly, without tolerance, so both paths must convert in the same way up to the
    // last sample.
    EXPECT_EQ(allSamples(source), expected);
    EXPECT_EQ(fs::file_size(source.fileURL()), 4 * expected.size());

    EXPECT_EQ(source.fileURL().parent_path(), privateFolder());
    // The name contains an upper-case UUID, grouped as 8, 4, 4, 4 and 12 hex digits.
    EXPECT_TRUE(
        std::regex_match(source.fileURL().filename().string(),
                         std::regex("sonqua-streaming-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.raw")));
    struct stat status {};
    ASSERT_EQ(::stat(source.fileURL().c_str(), &status), 0);
    // The mask drops the file type bits of st_mode. 0600 lets just the owner read and write, and
    // 0700 below closes the folder to others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(privateFolder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Read before the second conversion below, so that the count covers a single call.
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Streaming conversion 44100.0Hz×2ch → 16000.0Hz×1ch");
    EXPECT_EQ(messages[1],
              "Streaming audio temp file size=" + std::to_string(4 * expected.size()) + " bytes");
    EXPECT_EQ(messages[2], "Streaming audio total samples=" + std::to_string(expected.size()));

    // A second call makes a file of its own.
    const auto second = factory.makeDiskBackedSource(wav, 16000);
    EXPECT_NE(second.source.fileURL(), source.fileURL());
    source.cleanup();
    second.source.cleanup();
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(DiskBackedSourceTest, AFileWithoutFramesGivesAnEmptySource) {
    const fs::path wav = writeWav(directory.path() / "empty.wav", 48000, 1, 0, sineWave(440, 48000));
    const auto made = factory.makeDiskBackedSource(wav, 16000);
    EXPECT_EQ(made.source.sampleCount(), 0);
    // A file is made even when there is nothing to store, so cleanup is needed here as well.
    EXPECT_EQ(fs::file_size(made.source.fileURL()), 0u);
    made.source.cleanup();
}

TEST_F(DiskBackedSourceTest, FailuresLeaveNoTemporaryFile) {
    std::ofstream(directory.path() / "corrupt.wav") << "RIFF\x10\0\0\0WAVEjunk that is not audio";
    expectSourceError(
        "Processing failed: Streaming audio source creation failed: Cannot read audio file: Invalid data "
        "found when processing input",
        directory.path() / "corrupt.wav");
    expectSourceError("Processing failed: Streaming audio source creation failed: Cannot open " +
                          (directory.path() / "missing.wav").string() + ": No such file or directory",
                      directory.path() / "missing.wav");
    // Refused after the sample file was made: it goes again.
    const fs::path wav = writeWav(directory.path() / "a.wav", 16000, 1, 1600, sineWave(440, 16000));
    // The input is readable; the target rate of 0 is what no converter can be made for.
    expectSourceError(
        "Processing failed: Unsupported audio format <1 ch, 16000 Hz, Float32>; failed to create "
        "converter",
        wav, 0);
    // Shows that the check for leftovers looked into a real folder and did not pass just because
    // none existed.
    EXPECT_TRUE(fs::exists(privateFolder()));
}

TEST_F(DiskBackedSourceTest, AFolderOthersCanEnterIsNotUsed) {
    fs::create_directory(privateFolder());
    // Replaces whatever mode the umask gave with 0750, which lets the group list and enter the
    // folder.
    fs::permissions(privateFolder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const fs::path wav = writeWav(directory.path() / "a.wav", 16000, 1, 1600, sineWave(440, 16000));
    try {
        factory.makeDiskBackedSource(wav, 16000);
        ADD_FAILURE() << "no error";
    } catch (const AudioSourceError& error) {
        // Just the start of the message is compared because the rest of the file name differs from
        // call to call.
        EXPECT_TRUE(error.message().starts_with("Failed to create temporary audio buffer at " +
                                                (privateFolder() / "sonqua-streaming-").string()))
            << error.message();
    }
    EXPECT_TRUE(leftovers().empty());
}

} // namespace
