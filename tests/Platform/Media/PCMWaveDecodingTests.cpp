/*
 * Builds small WAV files byte by byte, writes them to a temporary directory and opens them with
 * PCMWaveDecoding. The sample and format helpers feed chunk, riff joins the chunks into a file,
 * and decode drains a decoder into one comparable value. Files the native reader accepts must
 * decode exactly as they do through the codec library. For the others open must return null, and
 * the cases marked readable must still give frames through AudioFileDecoder.
 */
#include "Platform/Media/PCMWaveDecoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Media/AudioFileDecoder.h"
#include "Platform/Media/MediaCodecs.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using platform::AudioDecoding;
using platform::PCMWaveDecoding;

// Four bytes are copied whatever the string holds, so a tag needs four characters; the trailing
// space in "fmt " counts as one.
void appendTag(std::string& bytes, const char* tag) {
    bytes.append(tag, 4);
}

// The low byte goes first and bits above the width are dropped: 16000 (0x3E80) in two bytes is 80
// 3E. The width must not exceed 4, as a shift by 32 or more is undefined for this type.
void appendLittleEndian(std::string& bytes, std::uint32_t value, int width) {
    for (int index = 0; index < width; ++index) {
        bytes.push_back(static_cast<char>(value >> (8 * index)));
    }
}

// The size field counts the body without the 8 header bytes. No padding is added after an odd
// body, so "abc" gives size 3 and 11 bytes in all, and the caller appends the pad byte.
std::string chunk(const char* tag, const std::string& body) {
    std::string bytes;
    appendTag(bytes, tag);
    appendLittleEndian(bytes, static_cast<std::uint32_t>(body.size()), 4);
    return bytes + body;
}

std::string formatChunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    // Bytes in one frame across the channels: 2 channels of 16 bits give 4, so at 48000 Hz the
    // byte rate below is 192000.
    const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    std::string body;
    appendLittleEndian(body, tag, 2);
    appendLittleEndian(body, channels, 2);
    appendLittleEndian(body, rate, 4);
    appendLittleEndian(body, rate * blockAlign, 4);
    appendLittleEndian(body, blockAlign, 2);
    appendLittleEndian(body, bits, 2);
    return chunk("fmt ", body);
}

// 16-bit samples that reach both ends of the range and every channel differently.
std::string samples(int frames, int channels) {
    std::string body;
    for (int frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            // Frame 0 holds the extremes, -32768 on even channels and 32767 on odd ones. Later
            // frames are spread by the remainder: frame 1 gives 7919 - 32768 = -24849 on channel 0
            // and 47112 - 32768 = 14344 on channel 1.
            const int value = frame == 0 ? (channel % 2 == 0 ? -32768 : 32767)
                                         : (frame * 7919 + channel * 104729) % 65536 - 32768;
            appendLittleEndian(body, static_cast<std::uint16_t>(value), 2);
        }
    }
    return body;
}

std::string riff(const std::string& chunks) {
    std::string bytes;
    appendTag(bytes, "RIFF");
    // The size covers the "WAVE" tag and the chunks but not the 8 bytes before it. One mono 16-bit
    // frame gives 4 + 24 + 10 = 38 in a file of 46 bytes.
    appendLittleEndian(bytes, static_cast<std::uint32_t>(4 + chunks.size()), 4);
    appendTag(bytes, "WAVE");
    return bytes + chunks;
}

fs::path write(const fs::path& path, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed on to a decoder.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// What a caller can observe of a decoder from opening to the end. The defaulted comparison is
// exact for the floats too, so no rounding difference between two decoders is tolerated.
struct Decoded {
    double sampleRate = 0;
    std::int64_t channels = 0;
    std::optional<std::int64_t> estimatedFrames;
    std::vector<std::vector<float>> samples;
    std::int64_t skipped = 0;
    std::optional<std::int64_t> estimatedFramesAtTheEnd;

    friend bool operator==(const Decoded&, const Decoded&) = default;
};

// Reads `prefix` frames in uneven blocks, then skips to the end.
Decoded decode(AudioDecoding& decoding, std::int64_t prefix) {
    Decoded result{decoding.sampleRate(), decoding.channelCount(), decoding.estimatedFrameCount(), {}, 0, {}};
    result.samples.resize(static_cast<std::size_t>(result.channels));
    std::vector<std::vector<float>> buffers(result.samples.size(), std::vector<float>(333));
    std::vector<float*> pointers;
    // The pointers stay valid because the buffers are not resized after this loop; each read
    // overwrites them from the start.
    for (auto& buffer : buffers) {
        pointers.push_back(buffer.data());
    }
    std::int64_t done = 0;
    while (done < prefix) {
        // A prefix of 400 asks for 333 frames and then 67. A read may return fewer than asked, so
        // the loop advances by the returned count.
        const std::int64_t count = decoding.read(pointers.data(), std::min<std::int64_t>(333, prefix - done));
        // Zero frames means the end of the audio. A prefix longer than the file leaves the loop
        // here.
        if (count == 0) {
            break;
        }
        for (std::size_t channel = 0; channel < buffers.size(); ++channel) {
            result.samples[channel].insert(result.samples[channel].end(), buffers[channel].begin(),
                                           buffers[channel].begin() + count);
        }
        done += count;
    }
    result.skipped = decoding.skipToEnd();
    result.estimatedFramesAtTheEnd = decoding.estimatedFrameCount();
    // Once skipped to the end, a decoder must keep answering zero frames.
    EXPECT_EQ(decoding.read(pointers.data(), 10), 0);
    return result;
}

TEST(PCMWaveDecodingTest, ReadsPlainPCMWavesExactlyAsTheCodecLibraryDoes) {
    tamsel::testing::TemporaryDirectory directory;
    // The explicit length keeps the embedded zero bytes, where the literal alone would stop after
    // 9 characters. 4 + 4 + 4 + 6 makes 18, an even size that needs no padding.
    const std::string list = chunk("LIST", std::string("INFOISFT\x06\0\0\0tamsel", 18));
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The half frame is 2 extra bytes where a stereo frame takes 4, so the data chunk holds 2002
    // bytes for 500 whole frames.
    const std::vector<Case> cases{
        {"mono", riff(formatChunk(1, 1, 16000, 16) + chunk("data", samples(16000, 1)))},
        {"stereo", riff(formatChunk(1, 2, 48000, 16) + chunk("data", samples(4801, 2)))},
        {"six channels", riff(formatChunk(1, 6, 44100, 16) + chunk("data", samples(1000, 6)))},
        {"a list chunk first", riff(list + formatChunk(1, 2, 22050, 16) + chunk("data", samples(999, 2)))},
        {"a list chunk between", riff(formatChunk(1, 1, 8000, 16) + list + chunk("data", samples(1234, 1)))},
        {"a half frame at the end",
         riff(formatChunk(1, 2, 16000, 16) + chunk("data", samples(500, 2) + "xy"))},
        {"a chunk after the data",
         riff(formatChunk(1, 1, 16000, 16) + chunk("data", samples(700, 1)) + list)},
        {"one frame", riff(formatChunk(1, 1, 16000, 16) + chunk("data", samples(1, 1)))},
    };
    for (const Case& c : cases) {
        const fs::path file = write(directory.path() / (std::string(c.name) + ".wav"), c.bytes);
        // The prefixes cover skipping at once, a single frame, a read across the 333-frame buffer,
        // and reading to the end. Decoding uses a decoder up, so each prefix opens a new pair.
        for (std::int64_t prefix :
             {std::int64_t{0}, std::int64_t{1}, std::int64_t{400}, std::int64_t{1} << 40}) {
            std::unique_ptr<AudioDecoding> native = PCMWaveDecoding::open(file);
            ASSERT_NE(native, nullptr) << c.name;
            std::unique_ptr<AudioDecoding> library = platform::MediaCodecs::shared().openDecoder(file);
            EXPECT_EQ(decode(*native, prefix), decode(*library, prefix))
                << c.name << ", " << prefix << " frames";
        }
    }
}

TEST(PCMWaveDecodingTest, LeavesEveryOtherFileToTheCodecLibrary) {
    tamsel::testing::TemporaryDirectory directory;
    const std::string format = formatChunk(1, 1, 16000, 16);
    const std::string data = chunk("data", samples(800, 1));
    std::string unsetLength = riff(format + data);
    // The 800 samples take the last 1600 bytes, and the 4 bytes before them are the data chunk's
    // size, set to zero here.
    unsetLength.replace(unsetLength.size() - 1600 - 4, 4, std::string(4, '\0'));
    std::string pastTheEnd = riff(format + data);
    // The size field still says 1600 while 1590 bytes of data remain.
    pastTheEnd.resize(pastTheEnd.size() - 10);
    struct Case {
        const char* name;
        std::string bytes;
        // False just leaves the library out of the check for that case; it does not assert that
        // the library fails.
        bool libraryReads;
    };
    const std::vector<Case> cases{
        {"24-bit", riff(formatChunk(1, 1, 16000, 24) + chunk("data", std::string(2400, '\x10'))), true},
        {"floating point", riff(formatChunk(3, 1, 16000, 32) + chunk("data", std::string(3200, '\0'))), true},
        {"8-bit", riff(formatChunk(1, 1, 16000, 8) + chunk("data", std::string(800, '\x40'))), true},
        {"a data length left unset", unsetLength, true},
        {"a data length past the end", pastTheEnd, true},
        {"an odd chunk first", riff(chunk("JUNK", "abc") + '\0' + format + data), true},
        {"no format before the data", riff(data + format), false},
        {"no data", riff(format), false},
        {"not a WAV", std::string("OggS") + std::string(60, '\0'), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        const fs::path file = write(directory.path() / (std::string(c.name) + ".wav"), c.bytes);
        EXPECT_EQ(PCMWaveDecoding::open(file), nullptr) << c.name;
        if (c.libraryReads) {
            platform::AudioFileDecoder decoder(file);
            EXPECT_GT(decoder.skipToEnd(), 0) << c.name;
        }
    }
    // A missing path and a directory must also give null, since an exception would fail the test.
    EXPECT_EQ(PCMWaveDecoding::open(directory.path() / "missing.wav"), nullptr);
    EXPECT_EQ(PCMWaveDecoding::open(directory.path()), nullptr);
}

} // namespace
