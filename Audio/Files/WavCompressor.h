#pragma once

#include <filesystem>

namespace tamsel {

// Compresses a finished recording of ours to AAC (16 kHz mono, 32 kbit/s) in an m4a beside it, with the
// same base name. The WAV is never modified; a failure leaves no m4a behind.
struct WavCompressor {
    // The m4a's path, the WAV's with the extension replaced. Checks that the compressed file decodes
    // to the WAV's frame count; on any failure the m4a is removed and the error thrown.
    static std::filesystem::path compress(const std::filesystem::path& url);
};

} // namespace tamsel
