#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// An English Nemotron streaming model folder ("metadata.json", "encoder/encoder_int8.mlmodelc",
// "decoder.mlmodelc", "joint.mlmodelc", "tokenizer.json" and, when asked for, "decoder_joint.mlmodelc")
// of the 1120 ms geometry (128 bins, 112 chunk frames, 9 cached, 121 in all) with small caches and
// LSTM states, whose stages follow a script of the tokens emitted on each frame of each chunk.
//
// The chunk is "cache_len" − 1: the encoder returns "cache_len_out" = its input + 1 (and the other
// caches unchanged), so the probe and the first chunk are chunk 0 and a chunk decoded again after a
// failure is the same chunk. "encoded" [1, 3, T] holds the chunk in channel 0, the frame in channel 1
// and 1 in channel 2. At its n-th step in a row on one frame the token-choosing stage (joint or
// fused) makes tokens[chunk][frame][n] the largest logit, and after the list the blank (1024); a
// blank or a failure ends the visit. "h_out" and "c_out" are "h_in" and "c_in" plus one, so the
// states count the tokens that were kept; "decoder_out" [1, 2, 2] holds 7 at time 0 and −7 at time 1.
class ScriptedNemotronStreamingModels {
public:
    using FrameTokens = std::map<int, std::vector<int>>;

    struct Options {
        // Encoder frames of each call; a call listed in framesOfCall (the probe is call 0) gets its own.
        std::size_t encoderFrames = 14;
        std::map<std::size_t, std::size_t> framesOfCall;
        bool fusedStage = false;
        // The encoder's "encoded" is all zeros.
        bool zeroEncoder = false;
        // The blank's logit equals the chosen token's.
        bool tieWithBlank = false;
        std::map<int, std::string> pieces{{1, "\u2581hello"}, {2, "\u2581world"}, {3, "s"}};
        std::map<int, FrameTokens> tokens;
        // Outputs a stage leaves out, by bundle name ("joint", "encoder_int8", …) to output name.
        std::map<std::string, std::set<std::string>> omittedOutputs;
        // Written as "metadata.json" when not empty.
        std::string metadata = R"({"chunk_mel_frames": 112, "chunk_ms": 1120, "pre_encode_cache": 9,
            "total_mel_frames": 121, "decoder_hidden": 4, "decoder_layers": 1,
            "cache_channel_shape": [1, 2, 3, 4], "cache_time_shape": [1, 2, 4, 2]})";
    };

    explicit ScriptedNemotronStreamingModels(Options options);
    ~ScriptedNemotronStreamingModels();
    ScriptedNemotronStreamingModels(const ScriptedNemotronStreamingModels&) = delete;
    ScriptedNemotronStreamingModels& operator=(const ScriptedNemotronStreamingModels&) = delete;

    const std::filesystem::path& folder() const { return directory_.path(); }

    // `count` predictions of the token-choosing stage throw, after the next `after` ones.
    void failNextTokenSteps(std::size_t count, std::size_t after = 0);

    // Per encoder call (the probe first): its "mel" values in index order and its "cache_len".
    std::vector<std::vector<float>> melInputs() const;
    std::vector<std::int64_t> cacheLengths() const;
    // "token" of each prediction-network (or fused) call, and element 0 of each "decoder" the joint got.
    std::vector<std::int32_t> tokensFed() const;
    std::vector<float> decoderInputsSeen() const;
    std::size_t tokenStepCalls() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::string> backendNames_;
};

} // namespace tamsel::testing
