#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelState.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceCacheSnapshot.h"

namespace sonqua {

// The two functions of the stateful PocketTTS model, loaded from one bundle.
struct PocketTtsStateModels {
    std::shared_ptr<platform::Model> prefill;
    std::shared_ptr<platform::Model> generate;
};

// Drives the stateful model over one model state, where the FlowLM key/value cache lives in the
// half-precision buffers "k_cache" + i and "v_cache" + i (512 positions × 1024 values each): resets
// the cache to zeros or a saved voice, feeds conditioning, generates one latent frame a call and saves
// the cache. One mutex serializes the operations. Failures are PocketTtsStateError for buffers and
// outputs, PocketTTSError processingFailed for capacity and positions; runtime errors pass through.
class PocketTtsStateEngine {
public:
    // The cache buffers as float16 bit patterns, with the position that goes with them.
    struct Fp16Snapshot {
        std::vector<std::vector<std::uint16_t>> kBuffers;
        std::vector<std::vector<std::uint16_t>> vBuffers;
        float position = 0;

        friend bool operator==(const Fp16Snapshot&, const Fp16Snapshot&) = default;
    };

    struct Frame {
        std::vector<float> latent;
        float eosLogit = 0;
    };

    // A fresh state made by the generate function; position 0.
    PocketTtsStateEngine(PocketTtsStateModels models, int layers);

    // Positions written, which is where the next token goes.
    float position() const;

    void resetToZero();
    // A buffer the snapshot lacks fails as an unsupported layout.
    void reset(const Fp16Snapshot& snapshot);
    Fp16Snapshot captureSnapshot() const;
    // Tokens of 1024 values (token t at values t × 1024 …) in windows of up to 256 through "prefill";
    // values the list lacks are zeros.
    void prefill(const std::vector<float>& flatConditioning, int tokenCount);
    // One frame from the previous latent and the noise (32 values each) through "generate".
    Frame generateFrame(const std::vector<float>& sequence, const std::vector<float>& noise);

    // A voice's float32 snapshot as half-precision buffers (ties to even), its first layer's offset as
    // the position. Throws PocketTTSError processingFailed.
    static Fp16Snapshot fp16Snapshot(const PocketTtsVoiceCacheSnapshot& snapshot, int layers);

private:
    void writeBuffer(const std::vector<std::uint16_t>& values, const std::string& name);
    std::vector<std::uint16_t> readBuffer(const std::string& name) const;
    // The position as a whole number of positions; refuses one that is no valid position.
    int wholePosition() const;

    PocketTtsStateModels models_;
    std::shared_ptr<platform::ModelState> state_;
    int layers_;
    mutable std::mutex mutex_;
    float position_ = 0;
};

} // namespace sonqua
