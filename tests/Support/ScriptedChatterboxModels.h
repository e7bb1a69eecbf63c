#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/Support/FakeModelBackend.h"

namespace tamsel::testing {

// The four Chatterbox stage bundles (prefill, stateful decode, flow, vocoder), each on a scripted back
// end. The default scripts make a consistent set: the prefill and each decode call give logits that
// favour the next token of `plan` (then the end of speech), with the attention of `attention`; the
// flow gives mel value channel × frames + frame; the vocoder gives `vocoderSamples` samples of 1.
class ScriptedChatterboxModels {
public:
    enum class Stage { prefill, decode, flow, vocoder };

    struct Geometry {
        std::size_t prefillLength = 256;
        std::size_t hidden = 1024;
        std::size_t vocab = 8194;
        std::size_t layerCount = 2;
        std::size_t layerElements = 8;
        std::size_t tokenBucket = 500;
        std::size_t frameBucket = 1000;
        // The multilingual models' guided and unguided rows with alignment attention; the Nano's one row
        // without.
        std::size_t guidanceRows = 2;
        bool alignment = true;
        // Bundle file names, in stage order.
        std::vector<std::string> fileNames{"T3-Prefill-T256-M1024-fp16.mlmodelc",
                                           "T3-Decode-M1024-fp16-stateful.mlmodelc",
                                           "Flow-N500-fp16.mlmodelc", "HiFT-T1000-fp16.mlmodelc"};
    };

    ScriptedChatterboxModels();
    explicit ScriptedChatterboxModels(Geometry geometry);
    // The Nano set for a capacity's buckets (500 tokens and 1000 frames, or 1000 and 2000).
    static Geometry nanoGeometry(std::size_t tokenBucket = 500);
    ScriptedChatterboxModels(const ScriptedChatterboxModels&) = delete;
    ScriptedChatterboxModels& operator=(const ScriptedChatterboxModels&) = delete;

    FakeModelBackend& backend(Stage stage) { return backends_[static_cast<std::size_t>(stage)]; }
    const Geometry& geometry() const { return geometry_; }

    // The token the k-th logits row of a synthesis (prefill first) favours; 6562 past the end.
    std::vector<int> plan;
    // The column the k-th attention row of a synthesis peaks at (1 there, 0 elsewhere); none: all zero.
    std::function<std::optional<std::size_t>(std::size_t call)> attention;
    std::size_t vocoderSamples = 1000 * 480;

    // Writes the four bundles into `folder`, leaving out the outputs named for a stage in `omitted`.
    void writeBundles(const std::filesystem::path& folder,
                      const std::map<Stage, std::set<std::string>>& omitted = {}) const;

private:
    void installScripts();

    Geometry geometry_;
    // Decode calls since the last prefill: each synthesis follows the plan from its start.
    std::size_t decodeCalls_ = 0;
    FakeModelBackend backends_[4];
};

} // namespace tamsel::testing
