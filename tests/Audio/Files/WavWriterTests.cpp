/*
 * Writes 16 kHz mono 16-bit recordings and checks them byte by byte, through the class's own
 * readers and through header repair. Samples reach the file with each append, but the size fields
 * in the 44-byte header follow only now and then. Readers and repair therefore take the length
 * from the file itself, and finish or repairHeader brings the header into line. Errors in the data
 * or its use carry a code and a text, while trouble with the file raises a FileError.
 */
#include "Audio/Files/WavWriter.h"
#include "tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <sys/stat.h>
#include <vector>

namespace tamsel {
namespace {

using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reads only the header, because the test of the frame limit makes a file too large to load for
// eight bytes of interest.
Bytes readHeader(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes(44);
    in.read(reinterpret_cast<char*>(bytes.data()), 44);
    return bytes;
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t uint32At(const Bytes& bytes, std::size_t offset) {
    // The lowest byte comes first. The last byte is widened to unsigned before the shift, since
    // 128 or more shifted by 24 would not fit a signed int.
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           std::uint32_t{bytes[offset + 3]} << 24;
}

// Samples begin after the 44 header bytes and take two bytes each, low byte first: frame 1 is at
// 46 and 47.
std::int16_t sampleAt(const Bytes& bytes, std::size_t frame) {
    return static_cast<std::int16_t>(bytes[44 + 2 * frame] | bytes[45 + 2 * frame] << 8);
}

// Checks domain, code and text together. An exception of another type is not caught and fails the
// test by itself.
void expectWavError(int code, const std::string& description, auto&& body) {
    try {
        body();
        ADD_FAILURE() << "no error, expected code " << code;
    } catch (const WavWriterError& error) {
        EXPECT_EQ(error.domain(), "Audio.WavWriter");
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(error.description(), description);
    }
}

class WavWriterTest : public ::testing::Test {
protected:
    fs::path file(const char* name) const { return directory.path() / name; }
    testing::TemporaryDirectory directory;
};

TEST_F(WavWriterTest, TwoSamplesMakeTheCanonical48ByteFile) {
    WavWriter writer(file("x.wav"));
    // The constructor already writes a complete header, so even an unused file is a valid empty
    // recording.
    EXPECT_EQ(readBytes(file("x.wav")).size(), 44u);
    writer.append(std::vector<float>{0.5f, -0.5f});
    writer.finish();
    // All numbers are little-endian: 0x3E80 is 16000 Hz, 0x7D00 is 32000 bytes per second, and 40
    // is 36 plus 4 data bytes. The samples are 0x4000, or 16384, and 0xC000, or -16384.
    const Bytes expected{'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W',  'A',  'V',  'E',
                         'f',  'm',  't', ' ', 16,   0,    0, 0, 1,    0,    1,    0,
                         0x80, 0x3E, 0,   0,   0x00, 0x7D, 0, 0, 2,    0,    16,   0,
                         'd',  'a',  't', 'a', 4,    0,    0, 0, 0x00, 0x40, 0x00, 0xC0};
    EXPECT_EQ(readBytes(file("x.wav")), expected);
    EXPECT_EQ(WavWriter::pcmFrames(file("x.wav")), 2);
}

TEST_F(WavWriterTest, NewFilesAreOwnerOnlyAndNeverFollowALink) {
    const fs::path target = file("target");
    writeBytes(target, {1, 2, 3});
    fs::create_symlink(target, file("link.wav"));
    EXPECT_THROW(WavWriter(file("link.wav")), platform::FileError);
    // The target must also be unchanged, since a refusal after truncating it would come too late.
    EXPECT_EQ(readBytes(target), (Bytes{1, 2, 3}));

    WavWriter writer(file("new.wav"));
    struct stat status {};
    ASSERT_EQ(::stat(file("new.wav").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // An ordinary old file is replaced: its 100 bytes give way to a bare header.
    writeBytes(file("old.wav"), Bytes(100, 7));
    WavWriter replacing(file("old.wav"));
    EXPECT_EQ(readBytes(file("old.wav")).size(), 44u);
}

TEST_F(WavWriterTest, ConvertsSamplesWithRoundingAndClamping) {
    const float inf = std::numeric_limits<float>::infinity();
    // Samples are scaled by 32768 and halves round away from zero: 0.5 becomes 1 and 1.5 becomes
    // 2. 1.0 would give 32768, one more than fits, and is clamped to 32767, while -1.0 fits
    // exactly. NaN is stored as silence.
    const std::vector<std::pair<float, std::int16_t>> cases{
        {0.5f, 16384}, {-0.5f, -16384},   {0.5f / 32768, 1},         {-0.5f / 32768, -1}, {1.0f, 32767},
        {2.0f, 32767}, {inf, 32767},      {-1.0f, -32768},           {-inf, -32768},      {std::nanf(""), 0},
        {0.0f, 0},     {1.5f / 32768, 2}, {32766.5f / 32768, 32767}, {-3.0f, -32768}};
    std::vector<float> samples;
    for (const auto& [x, stored] : cases)
        samples.push_back(x);
    WavWriter writer(file("x.wav"));
    writer.append(samples);
    writer.finish();
    const Bytes bytes = readBytes(file("x.wav"));
    const auto back = WavWriter::readPCM16(file("x.wav"), 0, static_cast<std::int64_t>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(sampleAt(bytes, i), cases[i].second) << "sample " << cases[i].first;
        // Reading divides by 32768, so full scale comes back slightly below 1.0, as 32767 / 32768.
        EXPECT_EQ(back[i], static_cast<float>(cases[i].second) / 32768) << "sample " << cases[i].first;
    }
    EXPECT_EQ(back[4], 32767.0f / 32768);
    EXPECT_EQ(back[7], -1.0f);
}

TEST_F(WavWriterTest, TheHeaderFollowsOncePerSecondAndOnSilence) {
    WavWriter writer(file("x.wav"));
    // One frame short of a second: the samples are written, but the header still claims no data.
    writer.append(std::vector<float>(15999, 0.1f));
    EXPECT_EQ(uint32At(readBytes(file("x.wav")), 40), 0u);
    writer.append(std::vector<float>(1, 0.1f));
    // The 16,000th frame completes the second, and the header now counts 16000 * 2 bytes.
    EXPECT_EQ(uint32At(readBytes(file("x.wav")), 40), 32000u);
    EXPECT_EQ(uint32At(readBytes(file("x.wav")), 4), 32036u);

    writer.append(std::vector<float>(10, 0.1f));
    writer.appendSilence(0); // only refreshes the header
    Bytes bytes = readBytes(file("x.wav"));
    EXPECT_EQ(uint32At(bytes, 40), 32020u);
    EXPECT_EQ(bytes.size(), 44u + 32020);

    // Silence updates the header at once, however short it is: 16,015 frames make 32,030 bytes.
    writer.appendSilence(5);
    bytes = readBytes(file("x.wav"));
    EXPECT_EQ(uint32At(bytes, 40), 32030u);
    EXPECT_EQ(writer.framesWritten(), 16015);
    for (std::size_t frame = 16010; frame < 16015; ++frame)
        EXPECT_EQ(sampleAt(bytes, frame), 0);
    // Lands directly after the silence, so appendSilence has to leave the write position at the
    // new end.
    writer.append(std::vector<float>{0.5f});
    EXPECT_EQ(sampleAt(readBytes(file("x.wav")), 16015), 16384);
    expectWavError(2, "Invalid saved PCM range", [&] { writer.appendSilence(-1); });
}

TEST_F(WavWriterTest, TheFrameLimitIsEnforcedBeforeWriting) {
    WavWriter writer(file("x.wav"));
    writer.appendSilence(WavWriter::maximumFrames - 1);
    // Filling the limit exactly is allowed; only the next frame is refused.
    writer.append(std::vector<float>{0.25f});
    EXPECT_EQ(writer.framesWritten(), WavWriter::maximumFrames);
    expectWavError(2, "Invalid saved PCM range", [&] { writer.append(std::vector<float>{0.25f}); });
    expectWavError(2, "Invalid saved PCM range", [&] { writer.appendSilence(1); });
    // The refused calls must not have added a single byte.
    EXPECT_EQ(fs::file_size(file("x.wav")), 44u + 2 * WavWriter::maximumFrames);
    writer.finish();
    // The largest recording still has to fit the 32-bit size field.
    EXPECT_EQ(uint32At(readHeader(file("x.wav")), 4), 36u + 2 * WavWriter::maximumFrames);
    // Cuts the file back to its header, as it is by far the largest one here.
    fs::resize_file(file("x.wav"), 44);
}

TEST_F(WavWriterTest, AFinishedWriterIsClosedForGood) {
    WavWriter writer(file("x.wav"));
    writer.finish();
    expectWavError(1, "Writer is closed", [&] { writer.append(std::vector<float>{0.1f}); });
    // Even an append without samples is refused after finish.
    expectWavError(1, "Writer is closed", [&] { writer.append({}); });
    // Silence on a closed writer reports the range error, code 2, and not code 1 as append does.
    expectWavError(2, "Invalid saved PCM range", [&] { writer.appendSilence(1); });
    // A second finish does nothing, so callers need not track whether they have already finished.
    writer.finish();
    EXPECT_EQ(readBytes(file("x.wav")).size(), 44u);
}

TEST_F(WavWriterTest, ReadsWindowsOfAtMost4096Frames) {
    WavWriter writer(file("x.wav"));
    std::vector<float> samples(5000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(static_cast<int>(i) - 2500) / 32768;
    writer.append(samples);
    // A reader behind the writer sees the frames before the header is rewritten.
    EXPECT_EQ(WavWriter::readPCM16(file("x.wav"), 4990, 5000),
              std::vector<float>(samples.begin() + 4990, samples.end()));
    EXPECT_EQ(WavWriter::readPCM16(file("x.wav"), 0, 4096).size(), 4096u);
    // An empty window inside the file is valid and gives no samples.
    EXPECT_TRUE(WavWriter::readPCM16(file("x.wav"), 3, 3).empty());
    // In order: one frame too many, a negative start, an end past frame 5000, a reversed window,
    // and an end so large that 44 + 2 * upper would overflow 64 bits.
    for (const auto& [lower, upper] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {0, 4097}, {-1, 2}, {4999, 5001}, {3, 2}, {0, std::numeric_limits<std::int64_t>::max() / 2}})
        expectWavError(2, "Invalid saved PCM range",
                       [&] { WavWriter::readPCM16(file("x.wav"), lower, upper); });
}

TEST_F(WavWriterTest, OnlyThisLayoutIsAccepted) {
    WavWriter writer(file("x.wav"));
    writer.append(std::vector<float>(4, 0.1f));
    writer.finish();
    const Bytes good = readBytes(file("x.wav"));

    Bytes otherRate = good;
    otherRate[24] = 0x44; // 44,100 Hz
    otherRate[25] = 0xAC;
    writeBytes(file("rate.wav"), otherRate);
    Bytes extraChunk(good.begin(), good.begin() + 36);
    // The s suffix keeps the zero bytes, at which a plain C string would end. The block is 12
    // bytes long and moves the data header from 36 to 48, which is legal WAV but not this layout.
    for (const char c : "LIST\4\0\0\0abcd"s)
        extraChunk.push_back(static_cast<std::uint8_t>(c));
    extraChunk.insert(extraChunk.end(), good.begin() + 36, good.end());
    writeBytes(file("list.wav"), extraChunk);
    for (const char* name : {"rate.wav", "list.wav"}) {
        expectWavError(2, "Invalid saved PCM range", [&] { WavWriter::readPCM16(file(name), 0, 1); });
        expectWavError(2, "Invalid saved PCM range", [&] { WavWriter::pcmFrames(file(name)); });
    }

    // The header still claims four frames, yet the answer is 0 because the file's length decides.
    writeBytes(file("empty.wav"), Bytes(good.begin(), good.begin() + 44));
    EXPECT_EQ(WavWriter::pcmFrames(file("empty.wav")), 0);
    // 43 bytes are too few for a header, and 45 leave half a sample behind it.
    for (const std::size_t size : {43u, 45u}) {
        Bytes cut = good;
        cut.resize(size);
        writeBytes(file("cut.wav"), cut);
        expectWavError(2, "Invalid saved PCM range", [&] { WavWriter::pcmFrames(file("cut.wav")); });
    }
    EXPECT_THROW(WavWriter::pcmFrames(file("missing.wav")), platform::FileError);
}

TEST_F(WavWriterTest, RepairRewritesTheSizeFieldsOfAFileCutMidWrite) {
    {
        WavWriter writer(file("x.wav"));
        writer.append(std::vector<float>(20000, 0.25f));
        // These 300 frames do not complete another second, so the header keeps the 20,000 frames,
        // or 40,000 bytes, of the first append.
        writer.append(std::vector<float>(300, -0.25f));
        // Discarded without finish(), as a crash would leave it: the header still says 16,000 frames.
    }
    Bytes before = readBytes(file("x.wav"));
    EXPECT_EQ(uint32At(before, 40), 40000u);
    // 20,300 frames are found from the file's length, despite the older size field.
    EXPECT_EQ(WavWriter::pcmFrames(file("x.wav")), 20300);

    WavWriter::repairHeader(file("x.wav"));
    Bytes after = readBytes(file("x.wav"));
    EXPECT_EQ(uint32At(after, 4), 36u + 40600);
    EXPECT_EQ(uint32At(after, 40), 40600u);
    // Puts the old size fields back, so that the comparison below covers all the other bytes.
    after[4] = before[4], after[5] = before[5], after[6] = before[6], after[7] = before[7];
    after[40] = before[40], after[41] = before[41], after[42] = before[42], after[43] = before[43];
    EXPECT_EQ(after, before); // nothing but the size fields changed
}

TEST_F(WavWriterTest, RepairRefusesEverythingElseAndLeavesItUntouched) {
    WavWriter writer(file("x.wav"));
    writer.append(std::vector<float>(3, 0.25f));
    writer.finish();
    Bytes odd = readBytes(file("x.wav"));
    // Three frames and one stray byte: the header is good, but the data does not divide into whole
    // samples.
    odd.push_back(9);
    writeBytes(file("odd.wav"), odd);
    // 64 bytes is an even length above 44, so only the content can give this file away.
    Bytes m4a(64, 0);
    // The literal is split because the f of "ftyp" is a hex digit and would be read as part of the
    // \x18 escape.
    const std::string box = "\0\0\0\x18"
                            "ftypM4A "s;
    std::copy(box.begin(), box.end(), m4a.begin());
    writeBytes(file("x.m4a"), m4a);
    writeBytes(file("short.wav"), Bytes(odd.begin(), odd.begin() + 43));

    for (const char* name : {"odd.wav", "x.m4a", "short.wav"}) {
        const Bytes original = readBytes(file(name));
        expectWavError(2, "Invalid WAV file", [&] { WavWriter::repairHeader(file(name)); });
        EXPECT_EQ(readBytes(file(name)), original) << name;
    }
    // The link leads to a valid recording, so it is refused for being a link.
    fs::create_symlink(file("x.wav"), file("link.wav"));
    EXPECT_THROW(WavWriter::repairHeader(file("link.wav")), platform::FileError);
    EXPECT_THROW(WavWriter::repairHeader(file("missing.wav")), platform::FileError);
}

} // namespace
} // namespace tamsel
