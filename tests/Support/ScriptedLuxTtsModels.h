#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "Platform/ML/MultiArrayDataType.h"
#include "tests/Support/FakeModelBackend.h"

namespace tamsel::testing {

// The LuxTTS repository as a test publishes or caches it: a variant's "TextEncoder" and "FmDecoder", the
// two vocoders (one scripted back end), "tokens.txt" and "config.json". The default scripts make every
// stage checkable from its inputs:
// - "token_embeds" [1, 256, 128]: row t holds id(t) + c / 1000 in its first 100 values and 999 after
//   (padded rows);
// - "v" [1, 1024, 100]: x + t for every value;
// - "audio" [1, K × 512] of the configured sample value.
class ScriptedLuxTtsModels {
public:
    ScriptedLuxTtsModels();
    ScriptedLuxTtsModels(const ScriptedLuxTtsModels&) = delete;
    ScriptedLuxTtsModels& operator=(const ScriptedLuxTtsModels&) = delete;

    FakeModelBackend& textEncoder() { return textEncoder_; }
    FakeModelBackend& fmDecoder() { return fmDecoder_; }
    FakeModelBackend& vocoder() { return vocoder_; }

    // The decoder declares and answers "v" in this element type (float16 is a layout the synthesizer
    // refuses); bundles written afterwards declare it.
    void setVelocityType(platform::MultiArrayDataType dataType);
    // Every sample the vocoder answers.
    void setAudioValue(double value);
    // The vocoder's answer holds this many samples whatever its bucket (0: K × 512).
    void setAudioLength(std::size_t samples);

    // Writes the repository's files for `variant` into `repoFolder`; "tokens.txt" maps "_" to 0, the
    // letters "a" to "z" to 1…26 and " " to 27.
    void write(const std::filesystem::path& repoFolder, const std::string& variant = "gpu") const;
    static void writeTokens(const std::filesystem::path& repoFolder);

private:
    void scriptDecoder();
    void scriptVocoder();

    FakeModelBackend textEncoder_;
    FakeModelBackend fmDecoder_;
    FakeModelBackend vocoder_;
    platform::MultiArrayDataType velocityType_ = platform::MultiArrayDataType::float32;
    double audioValue_ = 0.5;
    std::size_t audioLength_ = 0;
};

} // namespace tamsel::testing
