/*
 * Reads plain 16-bit PCM WAVE files directly from a descriptor, without the codec library. The
 * open function walks the chunks, accepts only a strict form of the format and returns null for
 * the rest; on success the descriptor stands at the first sample and belongs to the new object.
 * From there read converts interleaved samples to planar float, and skipToEnd works out the
 * remaining frames from the file's size. Both advance the descriptor and framesRead_ and lower
 * frames_ when the file proves shorter than declared.
 */
#include "Platform/Media/PCMWaveDecoding.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Platform/Media/MediaError.h"

namespace platform {

namespace {

constexpr std::uint16_t integerPCM = 1;
constexpr std::size_t bytesPerSample = 2;
// Bytes read from the file at a time.
constexpr std::size_t readBlockBytes = 64 * 1024;

// Each byte is widened before its shift, as shifting a promoted int by 24 could reach the sign
// bit. The bytes 44 AC 00 00 give 44100.
std::uint32_t littleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t littleEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// Compares exactly four bytes, so both the tag and the data must have that many.
bool isTag(const std::uint8_t* bytes, std::string_view tag) {
    return std::memcmp(bytes, tag.data(), 4) == 0;
}

// Reads exactly `size` bytes at the descriptor's position; false at the end of the file or on an
// error.
bool readExactly(int descriptor, void* into, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(into);
    while (size > 0) {
        const ssize_t got = ::read(descriptor, bytes, size);
        // A signal interrupted the call before it read anything; trying again loses nothing.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Closes the descriptor unless it has been handed on.
struct DescriptorGuard {
    // Negative when there is nothing to close: opening failed, or a decoder has taken over.
    int descriptor;
    ~DescriptorGuard() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
};

} // namespace

std::unique_ptr<AudioDecoding> PCMWaveDecoding::open(const std::filesystem::path& path) {
    DescriptorGuard file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat status {};
    // Only a regular file has the fixed size and the seeking that the checks and skips below
    // depend on.
    if (file.descriptor < 0 || ::fstat(file.descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return nullptr;
    }
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);

    std::array<std::uint8_t, 12> riff{};
    // Bytes 4 to 7, the RIFF length, are not looked at; the data chunk is checked against the real
    // file size instead.
    if (!readExactly(file.descriptor, riff.data(), riff.size()) || !isTag(riff.data(), "RIFF") ||
        !isTag(riff.data() + 8, "WAVE")) {
        return nullptr;
    }
    // Follows the descriptor's position. In 64 bits, adding a 32-bit chunk size cannot wrap round.
    std::uint64_t offset = riff.size();
    bool haveFormat = false;
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    // Every chunk up to the data: the format chunk first among those the decoder reads, then any
    // others of even size (how the codec library steps over an odd one is not ours to guess).
    while (true) {
        std::array<std::uint8_t, 8> header{};
        if (!readExactly(file.descriptor, header.data(), header.size())) {
            return nullptr;
        }
        offset += header.size();
        const std::uint32_t size = littleEndian32(header.data() + 4);
        if (isTag(header.data(), "data")) {
            const std::uint64_t frameBytes = bytesPerSample * channels;
            // An unset length (0 or all ones, left by a recorder that stopped short) or one beyond the
            // file's end is the codec library's to make sense of.
            if (!haveFormat || size == 0 || size == 0xFFFFFFFFu || offset + size > fileSize) {
                return nullptr;
            }
            // The haveFormat check above rules out a zero divisor. Division drops a trailing
            // partial frame: 1001 bytes of stereo make 250 frames.
            const auto frames = static_cast<std::int64_t>(size / frameBytes);
            auto decoding = std::unique_ptr<PCMWaveDecoding>(
                new PCMWaveDecoding(file.descriptor, sampleRate, channels, frames));
            // Given up only once the object exists, so the guard still closes the descriptor if
            // the allocation throws.
            file.descriptor = -1;
            return decoding;
        }
        if (isTag(header.data(), "fmt ")) {
            std::array<std::uint8_t, 16> format{};
            // Takes one format chunk of exactly 16 bytes; a longer, extended one or a second one
            // is turned down.
            if (haveFormat || size != format.size() ||
                !readExactly(file.descriptor, format.data(), format.size())) {
                return nullptr;
            }
            channels = littleEndian16(format.data() + 2);
            sampleRate = littleEndian32(format.data() + 4);
            const std::uint32_t byteRate = littleEndian32(format.data() + 8);
            const std::uint16_t blockAlign = littleEndian16(format.data() + 12);
            const std::uint16_t bitsPerSample = littleEndian16(format.data() + 14);
            // The derived fields must agree with the basic ones: stereo at 44100 Hz needs a block
            // of 4 bytes and 176400 bytes a second.
            if (littleEndian16(format.data()) != integerPCM || channels == 0 || sampleRate == 0 ||
                bitsPerSample != 8 * bytesPerSample || blockAlign != bytesPerSample * channels ||
                byteRate != static_cast<std::uint64_t>(sampleRate) * blockAlign) {
                return nullptr;
            }
            haveFormat = true;
        } else {
            // The size is compared first because lseek would move past the end of the file without
            // an error.
            if (size % 2 != 0 || offset + size > fileSize ||
                ::lseek(file.descriptor, static_cast<off_t>(size), SEEK_CUR) < 0) {
                return nullptr;
            }
        }
        offset += size;
    }
}

// Takes ownership of the descriptor. Both counts start equal, but frames_ is lowered when the data
// runs out early, while declaredFrames_ keeps the header's figure.
PCMWaveDecoding::PCMWaveDecoding(int descriptor, double sampleRate, std::int64_t channels,
                                 std::int64_t frames)
    : descriptor_(descriptor), sampleRate_(sampleRate), channels_(channels), declaredFrames_(frames),
      frames_(frames) {}

PCMWaveDecoding::~PCMWaveDecoding() {
    ::close(descriptor_);
}

std::int64_t PCMWaveDecoding::read(float* const* channels, std::int64_t frames) {
    frames = std::min(frames, frames_ - framesRead_);
    if (frames <= 0) {
        return 0;
    }
    const auto frameBytes = static_cast<std::size_t>(channels_) * bytesPerSample;
    // Rounded down to whole frames: with three channels a frame is 6 bytes, so the block holds
    // 10922 frames or 65532 bytes. The minimum of one covers frames larger than the block size.
    std::vector<std::uint8_t> block(std::max(readBlockBytes / frameBytes, std::size_t{1}) * frameBytes);
    std::int64_t done = 0;
    while (done < frames) {
        // Never asks for more than the frames still wanted, so the descriptor does not run into a
        // chunk after the data.
        const std::size_t wanted =
            std::min(block.size(), static_cast<std::size_t>(frames - done) * frameBytes);
        ssize_t got = 0;
        do {
            got = ::read(descriptor_, block.data(), wanted);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            throw MediaError(errno, std::string("Cannot read audio file: ") + std::strerror(errno));
        }
        // A file cut short while it is read ends where it ends; a partial frame is dropped.
        const auto count = static_cast<std::size_t>(got) / frameBytes;
        if (count == 0) {
            break;
        }
        // Steps back over the partial frame, so the next read starts on a frame boundary and
        // channels do not change places.
        if (static_cast<std::size_t>(got) % frameBytes != 0) {
            ::lseek(descriptor_, -static_cast<off_t>(static_cast<std::size_t>(got) % frameBytes), SEEK_CUR);
        }
        for (std::size_t frame = 0; frame < count; ++frame) {
            const std::uint8_t* bytes = block.data() + frame * frameBytes;
            for (std::int64_t c = 0; c < channels_; ++c) {
                // The cast restores the sign: 0x8000 becomes -32768 and then -1.0, while 16384
                // becomes 0.5.
                const auto sample = static_cast<std::int16_t>(littleEndian16(bytes + c * bytesPerSample));
                // Exactly the codec library's conversion: 1/32768 is a power of two.
                channels[c][done + static_cast<std::int64_t>(frame)] =
                    static_cast<float>(sample) * (1.0f / 32768.0f);
            }
        }
        done += static_cast<std::int64_t>(count);
    }
    framesRead_ += done;
    if (done < frames) {
        // Nothing more is there: later reads return nothing.
        frames_ = framesRead_;
    }
    return done;
}

// Moves without reading any samples. The size is fetched anew because the file may have changed
// since it was opened.
std::int64_t PCMWaveDecoding::skipToEnd() {
    const auto frameBytes = static_cast<off_t>(channels_) * static_cast<off_t>(bytesPerSample);
    const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
    struct stat status {};
    if (position < 0 || ::fstat(descriptor_, &status) != 0) {
        throw MediaError(errno, std::string("Cannot read audio file: ") + std::strerror(errno));
    }
    // Whole frames only: 3999 bytes left in a stereo file count as 999, even if the header
    // promised 1000.
    const std::int64_t available = status.st_size > position ? (status.st_size - position) / frameBytes : 0;
    const std::int64_t skipped = std::min(frames_ - framesRead_, available);
    ::lseek(descriptor_, static_cast<off_t>(skipped) * frameBytes, SEEK_CUR);
    framesRead_ += skipped;
    // Marks the end, so later reads return 0.
    frames_ = framesRead_;
    return skipped;
}

} // namespace platform
