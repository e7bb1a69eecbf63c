/*
 * Compresses WAV recordings to AAC in an m4a beside them and checks the result by decoding it
 * again. The helpers write a test tone, count decoded frames and, where ffprobe is installed, ask
 * it for an independent opinion. The failure tests look at what is left on disk: no m4a remains,
 * and the recording and unrelated files keep their contents.
 */
#include "Audio/Files/AudioFileReader.h"
#include "Audio/Files/WavCompressor.h"
#include "Audio/Files/WavWriter.h"
#include "tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <sstream>
#include <sys/stat.h>

namespace tamsel {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path writeSine(const fs::path& path, std::int64_t frames) {
    WavWriter writer(path);
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 440 * double(i) / 16000));
    writer.append(samples);
    writer.finish();
    return path;
}

// Reads until the reader returns zero frames. There is a single channel pointer, so this suits
// mono files only.
std::int64_t decodedFrames(const fs::path& path) {
    AudioFileReader reader(path);
    std::vector<float> buffer(4096);
    float* channels[] = {buffer.data()};
    std::int64_t total = 0;
    while (const auto count = reader.read(channels, 4096))
        total += count;
    return total;
}

// Returns the first match in PATH order, or nothing, in which case the caller skips its ffprobe
// checks.
std::optional<fs::path> ffprobe() {
    const char* path = std::getenv("PATH");
    // getenv returns null for an unset variable, and a string cannot be built from null.
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && fs::exists(fs::path(folder) / "ffprobe"))
            return fs::path(folder) / "ffprobe";
    return std::nullopt;
}

// The first audio stream as ffprobe reports it, key to value.
std::map<std::string, std::string> probe(const fs::path& program, const fs::path& file) {
    // The quotes keep a path with spaces together as one shell argument.
    const std::string command =
        "'" + program.string() +
        "' -v error -select_streams a:0 -show_entries "
        "stream=codec_name,sample_rate,channels,duration_ts -of default=noprint_wrappers=1 '" +
        file.string() + "'";
    std::map<std::string, std::string> fields;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return fields;
    std::array<char, 256> line{};
    while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
        std::string text(line.data());
        // The length drops the line end: in "channels=1" plus a newline, the equals sign is at 8
        // and the last kept character at 9, which leaves one character.
        if (const auto equals = text.find('='); equals != std::string::npos)
            fields[text.substr(0, equals)] = text.substr(equals + 1, text.find_last_not_of("\r\n") - equals);
    }
    ::pclose(pipe);
    return fields;
}

class WavCompressionTest : public ::testing::Test {
protected:
    fs::path file(const char* name) const { return directory.path() / name; }
    testing::TemporaryDirectory directory;
};

TEST_F(WavCompressionTest, CompressesToAacWithTheSameFrameCount) {
    // None of these is a multiple of 1024, the usual AAC frame length, so the file has to record
    // how much padding to cut. Later rounds also replace the m4a of the round before.
    for (const std::int64_t frames : {48000, 16001, 1023, 1}) {
        const fs::path wav = writeSine(file("x.wav"), frames);
        const std::string original = readText(wav);
        const fs::path m4a = WavCompressor::compress(wav);
        EXPECT_EQ(m4a, file("x.m4a"));
        EXPECT_EQ(readText(wav), original); // the recording is untouched
        EXPECT_EQ(decodedFrames(m4a), frames);
        struct stat status {};
        ASSERT_EQ(::stat(m4a.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);

        if (const auto program = ffprobe()) {
            const auto fields = probe(*program, m4a);
            EXPECT_EQ(fields.at("codec_name"), "aac");
            EXPECT_EQ(fields.at("sample_rate"), "16000");
            EXPECT_EQ(fields.at("channels"), "1");
            // Equal to the frame count only if the track counts time in single samples.
            EXPECT_EQ(fields.at("duration_ts"), std::to_string(frames));
        }
    }
}

TEST_F(WavCompressionTest, TheDecodedAudioResemblesTheRecording) {
    const fs::path m4a = WavCompressor::compress(writeSine(file("x.wav"), 16000));
    AudioFileReader reader(m4a);
    std::vector<float> decoded(16000);
    float* channels[] = {decoded.data()};
    ASSERT_EQ(reader.read(channels, 16000), 16000);
    // A window of 100 samples covers almost three periods of the tone, far from the start and the
    // end.
    const auto original = WavWriter::readPCM16(file("x.wav"), 8000, 8100);
    double error = 0;
    // The decoded buffer starts at frame 0 and the window at 8000, hence the shift. The limit of
    // 0.1 also catches misalignment: a shift of two samples in this tone already gives differences
    // of about 0.14.
    for (std::size_t i = 0; i < original.size(); ++i)
        error = std::max(error, double(std::abs(decoded[8000 + i] - original[i])));
    EXPECT_LT(error, 0.1);
}

TEST_F(WavCompressionTest, AFailureLeavesNoM4aBehind) {
    // An m4a without samples has no audio track, so it could not report the recording's length.
    writeSine(file("empty.wav"), 0);
    EXPECT_THROW(WavCompressor::compress(file("empty.wav")), platform::Error);
    EXPECT_FALSE(fs::exists(file("empty.m4a")));
    EXPECT_EQ(WavWriter::pcmFrames(file("empty.wav")), 0);

    // Longer than the 44 header bytes, so it is refused for its content and not for its length.
    std::ofstream(file("foreign.wav")) << "not a recording at all, just text that is long enough to pass";
    // An older result must go as well, or it could pass for the compressed form of a file that was
    // refused.
    std::ofstream(file("foreign.m4a")) << "stale";
    EXPECT_THROW(WavCompressor::compress(file("foreign.wav")), WavWriterError);
    EXPECT_FALSE(fs::exists(file("foreign.m4a")));

    EXPECT_THROW(WavCompressor::compress(file("missing.wav")), platform::FileError);
    EXPECT_FALSE(fs::exists(file("missing.m4a")));

    // Never written through a link: the link goes, its target stays.
    writeSine(file("y.wav"), 100);
    std::ofstream(file("target")) << "keep";
    fs::create_symlink(file("target"), file("y.m4a"));
    EXPECT_THROW(WavCompressor::compress(file("y.wav")), platform::FileError);
    EXPECT_EQ(readText(file("target")), "keep");
    EXPECT_FALSE(fs::is_symlink(file("y.m4a")));
}

// The output name is the input with the extension m4a, so here both are the same file. Its content
// is a valid recording, which leaves the name as the only reason to refuse. The clean-up after a
// failure must not run here, because it would delete the input.
TEST_F(WavCompressionTest, RefusesToCompressOverItsOwnInput) {
    const fs::path wav = writeSine(file("x.wav"), 100);
    fs::copy_file(wav, file("x.m4a"));
    const std::string original = readText(file("x.m4a"));
    try {
        WavCompressor::compress(file("x.m4a"));
        ADD_FAILURE() << "compressed over its own input";
    } catch (const WavWriterError& error) {
        EXPECT_EQ(error.code(), 2);
        EXPECT_EQ(error.description(), "Invalid WAV file");
    }
    EXPECT_EQ(readText(file("x.m4a")), original);
}

} // namespace
} // namespace tamsel
