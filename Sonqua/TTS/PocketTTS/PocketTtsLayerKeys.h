#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/ML/ModelDescription.h"

namespace sonqua {

// The output names a PocketTTS conditioning or FlowLM step model returns its updated key/value cache,
// position counters and (FlowLM) transformer output and end-of-speech logit under, one entry per
// layer in layer order. The split layout (separate key and value caches, the Neural Engine models)
// has vCacheKeys; the combined layout (one cache per layer, the GPU models) has none.
struct PocketTtsLayerKeys {
    enum class ModelKind { conditioner, flowLM };

    class DiscoveryError : public platform::Error {
    public:
        enum class Case { shapeMismatch, positionMismatch, missingFlowLMOutputs };
        using enum Case;

        static DiscoveryError shapeMismatchError(std::string modelName, int expectedLayers, int actualCaches);
        static DiscoveryError positionMismatchError(std::string modelName, int cacheCount, int positionCount);
        static DiscoveryError missingFlowLMOutputsError(std::string modelName, bool hasTransformer,
                                                        bool hasEos);

        Case errorCase() const { return case_; }
        const std::string& modelName() const { return modelName_; }
        // shapeMismatch: expected layers and cache outputs found; positionMismatch: cache and position
        // outputs found; missingFlowLMOutputs: whether the transformer and the EOS output were found (0/1).
        int first() const { return first_; }
        int second() const { return second_; }

    private:
        DiscoveryError(Case errorCase, std::string modelName, int first, int second,
                       const std::string& message);

        Case case_;
        std::string modelName_;
        int first_;
        int second_;
    };

    std::vector<std::string> cacheKeys;
    std::optional<std::vector<std::string>> vCacheKeys;
    std::vector<std::string> positionKeys;
    // FlowLM step models only.
    std::optional<std::string> transformerOut;
    std::optional<std::string> eosLogit;

    // The combined-layout names from a GPU model's declared outputs: caches of shape [2, 1, 512, 16, 64]
    // in the order of their "new_cache_" numbers, positions of shape [1] in the order of their trailing
    // numbers, and for flowLM the [1, 1, 1024] and [1, 1, 1] outputs (the last in name order). Throws
    // DiscoveryError when the counts differ from expectedLayers or a FlowLM output is missing.
    static PocketTtsLayerKeys discover(const platform::ModelDescription& description, ModelKind kind,
                                       int expectedLayers, std::string_view modelName);

    // The split-layout names of the Neural Engine models: "new_k_cache" + i, "new_v_cache" + i,
    // "new_position" + i, and for flowLM "transformer_out" and "is_eos".
    static PocketTtsLayerKeys aneKeys(int layers, ModelKind kind);

    // The number the name ends with: its longest tail of numeric characters read as a base-10
    // integer; nothing when there is none or it holds other than ASCII digits ("x²3") or overflows.
    static std::optional<std::int64_t> trailingNumber(std::string_view name);

    friend bool operator==(const PocketTtsLayerKeys&, const PocketTtsLayerKeys&) = default;
};

} // namespace sonqua
