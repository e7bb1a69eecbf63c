#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sonqua {

// A voice style as the synthesizer takes it: the text encoder's and vector estimator's "style_ttl" and
// the duration predictor's "style_dp", flattened with their dims. One built by hand is only checked when
// the synthesizer shapes its tensors.
struct Supertonic3VoiceStyle {
    std::string name;
    std::vector<float> ttlValues;
    std::vector<std::int64_t> ttlDims;
    std::vector<float> dpValues;
    std::vector<std::int64_t> dpDims;

    // Reads a style file: {"style_ttl": {"data": [[[…]]], "dims": [1, 50, 256], "type": "…"},
    // "style_dp": {… dims [1, 8, 16] …}}. The name is the file's name without its last extension.
    // Throws Supertonic3Error voiceStyleLoadFailed (unreadable or over 16 MiB; undecodable, "decode: …";
    // values that do not fill the dims exactly) and voiceStyleShapeMismatch ("style_ttl" checked first).
    static Supertonic3VoiceStyle load(const std::filesystem::path& file);

    friend bool operator==(const Supertonic3VoiceStyle&, const Supertonic3VoiceStyle&) = default;
};

} // namespace sonqua
