#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// The prediction network and single-step joint of a Parakeet Unified model set
// ("parakeet_unified_decoder.mlmodelc", "parakeet_unified_joint_decision_single_step.mlmodelc") with a
// "vocab.json", on scripted back ends. LSTM states are [2, 1, 640].
//
// Encoder frames handed to the joint carry a frame key in channel 0. At its n-th step in a row on one
// key the joint returns tokens[key][n] as "token_id" (and key + n / 100 as "token_prob"), after the
// list the blank (1024); a blank ends the visit. The prediction network returns "decoder" [1, 1, 1]
// holding the token it was fed and "h_out"/"c_out" = "h_in"/"c_in" + 1.
class ScriptedUnifiedModels {
public:
    struct Options {
        std::map<int, std::vector<int>> tokens;
        std::map<int, std::string> pieces{{1, "\u2581hello"}, {2, "\u2581world"}, {3, "s"}};
        // Written as a scripted encoder bundle (this name without ".mlmodelc") when not empty; it takes
        // "mel" [1, 128, melFrames] and returns "encoder" [1, 2, (melFrames − 1) / 8] whose frame t of
        // call n (from 0) carries the key n × 100 + t, and "encoder_length" "mel_length" / 8.
        std::string encoderFile;
        std::size_t melFrames = 769;
        // Outputs left out, by bundle name ("decoder" or "joint") to output name.
        std::map<std::string, std::set<std::string>> omittedOutputs;
    };

    explicit ScriptedUnifiedModels(Options options);

    const std::filesystem::path& folder() const { return directory_.path(); }
    std::filesystem::path decoderBundle() const;
    std::filesystem::path jointBundle() const;

    struct DecoderCall {
        std::int32_t target = 0;
        // Element 0 of "h_in".
        float h = 0;
    };
    std::vector<DecoderCall> decoderCalls() const;
    std::size_t jointCalls() const;
    // "mel_length" of each encoder call.
    std::vector<std::int64_t> encoderMelLengths() const;

private:
    Options options_;
    TemporaryDirectory directory_;
    FakeModelBackend decoder_;
    FakeModelBackend joint_;
    FakeModelBackend encoder_;
    std::shared_ptr<std::pair<std::optional<int>, std::size_t>> cursor_;
};

} // namespace tamsel::testing
