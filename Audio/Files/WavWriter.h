#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "Audio/Capture/AudioError.h"
#include "Platform/Foundation/File.h"

namespace tamsel {

// Failures of the WAV operations, in the domain "Audio.WavWriter": 1 writer closed, 2 invalid range or
// file, 3 no buffer, 4 compressed length differs.
class WavWriterError : public AudioError {
public:
    static constexpr const char* domainName = "Audio.WavWriter";
    WavWriterError(int code, const std::string& description) : AudioError(domainName, code, description) {}
};

// The single owner of the recordings' file format: 16 kHz mono signed 16-bit PCM after a fixed 44-byte
// header, with no other chunks, so frame k is always at byte 44 + 2k and a file's frame count follows
// from its length. A writer appends while a channel is recorded and rewrites the header's size fields
// about once per second of audio, so a file left by a crash has complete samples and a header that
// repairHeader() puts right. Not synchronised: one caller at a time.
class WavWriter {
public:
    static constexpr std::int64_t headerBytes = 44;
    // The largest count whose RIFF size, 36 + 2 × frames, fits in 32 bits.
    static constexpr std::int64_t maximumFrames = 0x7FFFFFED;
    // A read returns at most this many frames.
    static constexpr std::int64_t maximumReadFrames = 4096;

    // Creates or replaces the file (owner-only permissions, never through a symbolic link) with an
    // empty header and opens it for appending. Throws platform::FileError.
    explicit WavWriter(std::filesystem::path url);
    // Closes without rewriting the header.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    const std::filesystem::path& url() const { return url_; }
    // Frames in the file, exact after every successful call.
    std::int64_t framesWritten() const { return frameCount_; }

    // Converts to 16-bit (halves away from zero, clamped, NaN as 0) and appends in one write.
    // Throws code 1 when closed, code 2 past the frame limit, or a file error (nothing counted).
    void append(std::span<const float> samples);
    // Lengthens the file by `frames` frames of silence without writing samples, then rewrites the
    // header. Throws code 2 when closed, for a negative count or past the frame limit.
    void appendSilence(std::int64_t frames);
    // Rewrites the header and closes; the writer is closed afterwards even when that fails.
    void finish();

    // Frames of a saved file, from its length. Throws code 2 for a file that is not in this format.
    static std::int64_t pcmFrames(const std::filesystem::path& url);
    // Frames [lower, upper) as floats (value ÷ 32768); at most maximumReadFrames. Throws code 2.
    static std::vector<float> readPCM16(const std::filesystem::path& url, std::int64_t lower,
                                        std::int64_t upper);
    // Rewrites the size fields of one of these files from its length. Throws code 2 ("Invalid WAV file")
    // for any other file, whose bytes stay untouched.
    static void repairHeader(const std::filesystem::path& url);

private:
    using Header = std::array<std::uint8_t, headerBytes>;
    static Header header(std::int64_t dataBytes);
    // Checks the bytes that never change (0-3 and 8-39) against ours.
    static bool hasOurLayout(const Header& bytes);
    static std::optional<Header> readHeader(platform::File& file);

    void rewriteHeader();

    std::filesystem::path url_;
    std::optional<platform::File> handle_; // none once closed
    std::int64_t frameCount_ = 0;
    std::int64_t headerFrameCount_ = 0;
    std::vector<std::uint8_t> bytes_; // conversion buffer kept between appends
};

} // namespace tamsel
