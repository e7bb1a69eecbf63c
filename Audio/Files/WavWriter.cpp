/*
 * Writes and reads 16-bit mono recordings whose length tells how many frames they hold, with the
 * header's size fields following behind. The constructor puts down an empty header, then append()
 * and appendSilence() extend the file at its end and advance frameCount_, from which offsets and
 * header sizes are computed. rewriteHeader() brings the header up to that count now and then, and
 * finish() does so once more before closing. The static functions need no writer: reading ignores
 * the size fields, and repairHeader() rebuilds them from the file's length.
 */
#include "Audio/Files/WavWriter.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <limits>

#include "Audio/Capture/PCM16.h"

namespace tamsel {
namespace {

constexpr std::int64_t headerRewriteFrames = 16000;
// The largest data length whose RIFF size, 36 + length, fits in 32 bits.
constexpr std::int64_t maximumDataBytes = 4294967259;

void putUInt32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void putUInt16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Saturates instead of wrapping, so an oversized length never turns into a small, plausible one.
std::uint32_t clampedSize(std::int64_t value) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

WavWriterError invalidRange() {
    return WavWriterError(2, "Invalid saved PCM range");
}
WavWriterError invalidFile() {
    return WavWriterError(2, "Invalid WAV file");
}

} // namespace

WavWriter::Header WavWriter::header(std::int64_t dataBytes) {
    dataBytes = std::max<std::int64_t>(dataBytes, 0);
    Header bytes{};
    std::uint8_t* p = bytes.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the data.
    putUInt32(p + 4, clampedSize(36 + dataBytes));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    putUInt32(p + 16, 16);
    putUInt16(p + 20, 1); // integer PCM
    putUInt16(p + 22, 1); // mono
    putUInt32(p + 24, 16000);
    // Bytes per second: 16000 frames of 2 bytes each.
    putUInt32(p + 28, 32000);
    putUInt16(p + 32, 2);
    putUInt16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    putUInt32(p + 40, clampedSize(dataBytes));
    return bytes;
}

// The size fields at 4-7 and 40-43 are skipped, so a file with a stale header still passes.
bool WavWriter::hasOurLayout(const Header& bytes) {
    const Header ours = header(0);
    return std::equal(bytes.begin(), bytes.begin() + 4, ours.begin()) &&
           std::equal(bytes.begin() + 8, bytes.begin() + 40, ours.begin() + 8);
}

std::optional<WavWriter::Header> WavWriter::readHeader(platform::File& file) {
    Header bytes{};
    if (file.readAt(bytes.data(), bytes.size(), 0) < bytes.size()) {
        return std::nullopt;
    }
    return bytes;
}

WavWriter::WavWriter(std::filesystem::path url) : url_(std::move(url)) {
    platform::File file(url_, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    const Header empty = header(0);
    file.write(empty.data(), empty.size());
    handle_.emplace(std::move(file));
}

WavWriter::~WavWriter() = default;

void WavWriter::append(std::span<const float> samples) {
    if (!handle_) {
        throw WavWriterError(1, "Writer is closed");
    }
    const auto count = static_cast<std::int64_t>(samples.size());
    // Compares with the room left, so the sum of both counts is never formed and cannot overflow.
    if (count > maximumFrames - frameCount_) {
        throw invalidRange();
    }
    if (count == 0) {
        return;
    }
    bytes_.resize(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The cast keeps the two's complement bits: -1 becomes 0xFFFF and is stored as FF FF.
        putUInt16(bytes_.data() + 2 * i, static_cast<std::uint16_t>(pcm16FromFloat(samples[i])));
    }
    try {
        handle_->write(bytes_.data(), bytes_.size());
    } catch (...) {
        // A partial write would shift every later frame; put the file back to the frames it holds.
        try {
            handle_->truncate(headerBytes + 2 * frameCount_);
            // Truncating does not move the write position; without the seek, the next append would
            // leave a gap of zeros after a partial write.
            handle_->seekToEnd();
        } catch (...) {
        }
        throw;
    }
    // Counted only once the bytes are written, since the recovery above uses the old count as the
    // length to restore.
    frameCount_ += count;
    if (frameCount_ - headerFrameCount_ >= headerRewriteFrames) {
        rewriteHeader();
    }
}

void WavWriter::appendSilence(std::int64_t frames) {
    if (!handle_ || frames < 0 || frames > maximumFrames - frameCount_) {
        throw invalidRange();
    }
    // The added bytes read as zero: digital silence without writing a sample.
    handle_->truncate(headerBytes + 2 * (frameCount_ + frames));
    // The position is still at the old end, where the next append would overwrite the silence.
    handle_->seekToEnd();
    frameCount_ += frames;
    rewriteHeader();
}

void WavWriter::rewriteHeader() {
    if (!handle_) {
        return;
    }
    const Header bytes = header(2 * frameCount_);
    // append() does not seek before it writes, so this must leave the write position at the end of
    // the file.
    handle_->writeAt(bytes.data(), bytes.size(), 0);
    // Updated only after a successful write, so after a failure the next append that adds frames
    // tries again.
    headerFrameCount_ = frameCount_;
}

void WavWriter::finish() {
    if (!handle_) {
        return;
    }
    std::exception_ptr headerFailure;
    try {
        rewriteHeader();
    } catch (...) {
        // Held back so that the file is still closed; if closing fails too, this earlier error is
        // the one reported.
        headerFailure = std::current_exception();
    }
    std::exception_ptr closeFailure;
    try {
        handle_->close();
    } catch (...) {
        closeFailure = std::current_exception();
    }
    handle_.reset();
    if (headerFailure) {
        std::rethrow_exception(headerFailure);
    }
    if (closeFailure) {
        std::rethrow_exception(closeFailure);
    }
}

std::int64_t WavWriter::pcmFrames(const std::filesystem::path& url) {
    const std::int64_t size = platform::File(url, O_RDONLY).size();
    if (size < headerBytes || (size - headerBytes) % 2 != 0) {
        throw invalidRange();
    }
    // An empty range reads no samples but still checks the header, and throws for a foreign file.
    readPCM16(url, 0, 0);
    // A file of 32044 bytes gives (32044 - 44) / 2 = 16000 frames.
    return (size - headerBytes) / 2;
}

std::vector<float> WavWriter::readPCM16(const std::filesystem::path& url, std::int64_t lower,
                                        std::int64_t upper) {
    const std::int64_t count = upper - lower;
    if (lower < 0 || upper < lower || count > maximumReadFrames ||
        upper > (std::numeric_limits<std::int64_t>::max() - headerBytes) / 2) {
        throw invalidRange();
    }
    platform::File file(url, O_RDONLY);
    const auto bytes = readHeader(file);
    if (!bytes || !hasOurLayout(*bytes)) {
        throw invalidRange();
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(2 * count));
    // A range reaching past the end is refused as a whole, not shortened.
    if (file.readAt(data.data(), data.size(), headerBytes + 2 * lower) < data.size()) {
        throw invalidRange();
    }
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Low byte first; the cast restores the sign, so 00 80 becomes 0x8000, then -32768 and
        // -1.0.
        samples[i] = floatFromPCM16(static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
    }
    return samples;
}

void WavWriter::repairHeader(const std::filesystem::path& url) {
    // Never through a link, and only our own layout: the size fields are all that is written.
    platform::File file(url, O_RDWR | O_NOFOLLOW);
    if (!file.isRegularFile()) {
        throw invalidFile();
    }
    const std::int64_t size = file.size();
    if (size < headerBytes || (size - headerBytes) % 2 != 0 || size - headerBytes > maximumDataBytes) {
        throw invalidFile();
    }
    const auto bytes = readHeader(file);
    if (!bytes || !hasOurLayout(*bytes)) {
        throw invalidFile();
    }
    // For a file of 32044 bytes the RIFF size becomes 32036 and the data size 32000.
    const Header repaired = header(size - headerBytes);
    file.writeAt(repaired.data() + 4, 4, 4);
    file.writeAt(repaired.data() + 40, 4, 40);
}

} // namespace tamsel
