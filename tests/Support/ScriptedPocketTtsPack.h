#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tamsel::testing {

// A PocketTTS language pack on disk, as the downloader leaves it, whose models cost nothing and follow
// a script: every bundle of the three placements and both precisions, the cloning encoders, the
// constants (a tokenizer of one piece per printable ASCII character and the space marker, an embedding
// row per piece), the initial Mimi state, the projection files and the snapshot voice "alba". The
// bundles run on back ends registered for the object's lifetime; calls are counted, not recorded.
//
// The scripts: the conditioning models and the stateful "prefill" advance the counters by the tokens
// fed and hand the caches back; the FlowLM step ("generate" for the stateful model) advances them by
// one and reports end of speech (logit 0, else -10) at the step `eosStep` counted from the last
// conditioning; the flow decoder returns its noise as the latent; the Mimi decoder's "attn0_offset"
// state counts the frames it decoded, and its audio holds that count first, then the latent's first
// value. The cloning encoders return `encoderFrames` frames of 1024 values, each the frame number.
class ScriptedPocketTtsPack {
public:
    struct Options {
        std::string language = "english";
        int layers = 6;
        std::optional<int> eosStep;
        // Cache positions of the voice "alba" (its offsets).
        int voicePositions = 10;
        bool withBosBeforeVoice = true;
        bool withProjectionFiles = true;
        bool withPackEncoder = true;
        std::size_t encoderFrames = 125;
    };

    ScriptedPocketTtsPack();
    explicit ScriptedPocketTtsPack(Options options);
    ~ScriptedPocketTtsPack();
    ScriptedPocketTtsPack(const ScriptedPocketTtsPack&) = delete;
    ScriptedPocketTtsPack& operator=(const ScriptedPocketTtsPack&) = delete;

    const Options& options() const { return options_; }

    // Writes the repository below `cacheRoot` + "Models/pocket-tts" and returns the pack folder
    // ("v2.1/" + language).
    std::filesystem::path write(const std::filesystem::path& cacheRoot) const;

    // Calls so far of each model: "conditioner", "flowlm", "flow_decoder", "mimi_decoder",
    // "mimi_encoder", "prefill", "generate".
    std::size_t calls(const std::string& role) const;
    // The position each conditioning call (or stateful prefill) left the cache at, in call order.
    std::vector<double> conditionedPositions() const;
    // Runs before every FlowLM step (or "generate") with the number of steps before it in all.
    void setStepHook(std::function<void(std::size_t)> hook);

    struct Shared;

private:
    Options options_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::string> backendNames_;
};

} // namespace tamsel::testing
