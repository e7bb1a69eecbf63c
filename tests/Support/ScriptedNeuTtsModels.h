#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Platform/ML/MultiArrayDataType.h"
#include "tests/Support/FakeModelBackend.h"

namespace tamsel::testing {

// The ids of the test tokenizer: every printable ASCII byte is its own id (a space, as the byte-level
// "Ġ", is 32); the merges make "he" 300, "ll" 301, "hell" 302, "ab" 303; the special tokens sit at 900
// and up and the speech tokens at 1000 + code.
namespace NeuTtsIds {
inline constexpr int textStart = 900;
inline constexpr int textEnd = 901;
inline constexpr int speechStart = 902;
inline constexpr int endOfSpeech = 903;
// "<|ANGRY|>" 910, "<|DISGUSTED|>" 911, "<|FEARFUL|>" 912, "<|HAPPY|>" 913, "<|SAD|>" 914,
// "<|SURPRISED|>" 915.
inline constexpr int happy = 913;
inline constexpr int speechBase = 1000;
} // namespace NeuTtsIds

// The test tokenizer.json (ids above); no pre-tokenizer, so the default split pattern applies.
std::string neuTtsTokenizerJson();
std::string neuTtsSpeakerJson(const std::vector<std::int32_t>& codes, const std::string& text);

// The three NeuTTS-2E bundles on scripted back ends. The prefill answers `scores(0, -1, L)` as
// "logits_last" and zero caches of 28 × 1,048,576 values of the cache type (the same two arrays for every
// call); the decode model answers `scores(step, fed token, cur_len)` for the step-th call of a synthesis
// (from 1, told by cur_len) as "logits"; the codec answers each code as one sample of its value.
class ScriptedNeuTtsModels {
public:
    using Scores = std::function<std::vector<float>(std::size_t step, int fedToken, int position)>;
    struct Options {
        std::size_t vocabularySize = 1200;
        platform::MultiArrayDataType logitsType = platform::MultiArrayDataType::float32;
        platform::MultiArrayDataType cacheType = platform::MultiArrayDataType::float16;
    };

    ScriptedNeuTtsModels() : ScriptedNeuTtsModels(Options{}) {}
    explicit ScriptedNeuTtsModels(Options options);
    ScriptedNeuTtsModels(const ScriptedNeuTtsModels&) = delete;
    ScriptedNeuTtsModels& operator=(const ScriptedNeuTtsModels&) = delete;

    // By default the scores of step s (0 for the prefill) put 10 on the speech token of code s for
    // s below 60 and on the end of speech from then on, 0 elsewhere: 60 codes, then the end.
    void setScores(Scores scores);
    // A one-hot row: `token` scores `high`, the rest 0.
    std::vector<float> oneHot(int token, float high = 10) const;

    FakeModelBackend& prefill() { return prefill_; }
    FakeModelBackend& decode() { return decode_; }
    FakeModelBackend& codec() { return codec_; }

    // The three bundles under their catalogue names.
    void writeModels(const std::filesystem::path& repoDir) const;
    // The bundles, "tokenizer.json" and the four speakers' "samples/<speaker>.json" (codes 1, 2, 3
    // and the transcript "hi").
    void writeRepository(const std::filesystem::path& repoDir) const;

private:
    Options options_;
    std::shared_ptr<Scores> scores_;
    FakeModelBackend prefill_;
    FakeModelBackend decode_;
    FakeModelBackend codec_;
};

} // namespace tamsel::testing
