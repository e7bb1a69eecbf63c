#pragma once

#include <filesystem>
#include <string>

#include "tests/Support/FakeModelBackend.h"

namespace tamsel::testing {

// A Murrel variant's nine bundles: "encoder.mlmodelc" and "synthesizer_f<B>.mlmodelc" per frame bucket,
// running on two scripted back ends (all synthesizers share one). By default the encoder gives a prior
// mean of 0.25, a log standard deviation of 0 and every token a log duration of ln 2 (2 frames); the
// synthesizer answers B × 256 samples of 0.5 for bucket B.
class ScriptedMurrelModels {
public:
    explicit ScriptedMurrelModels(std::size_t channels = 192);
    ScriptedMurrelModels(const ScriptedMurrelModels&) = delete;
    ScriptedMurrelModels& operator=(const ScriptedMurrelModels&) = delete;

    FakeModelBackend& encoder() { return encoder_; }
    FakeModelBackend& synthesizer() { return synthesizer_; }
    const FakeModelBackend& encoder() const { return encoder_; }
    const FakeModelBackend& synthesizer() const { return synthesizer_; }

    void write(const std::filesystem::path& folder) const;
    void writeSynthesizer(const std::filesystem::path& folder, int bucket) const;
    // The encoder's answer: every token the given log duration (the positions after them too).
    void setLogDuration(double logw);

private:
    std::size_t channels_;
    FakeModelBackend encoder_;
    FakeModelBackend synthesizer_;
};

} // namespace tamsel::testing
