#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/ML/ANEMemoryOptimizer.h"
#include "Sonqua/Shared/SortformerConfig.h"

namespace sonqua {

// The streaming Sortformer model and the six input arrays every chunk refills (the mel chunk, the
// FIFO and the speaker cache, each with its length). Copies share the model and the arrays, so one
// inference at a time per loaded model: the streaming diarizer runs it under its lock.
class SortformerModels {
public:
    // The streaming geometry the model was exported with, from its creator metadata.
    struct EmbeddedConfig {
        std::int64_t chunkLen = 0;
        std::int64_t chunkLeftContext = 0;
        std::int64_t chunkRightContext = 0;
        std::int64_t fifoLen = 0;
        std::int64_t spkcacheLen = 0;

        friend bool operator==(const EmbeddedConfig&, const EmbeddedConfig&) = default;
    };

    struct MainModelOutput {
        // Every scalar of the speaker probabilities: cache, FIFO and chunk frames, numSpeakers each.
        std::vector<float> predictions;
        // preEncoderDims values per chunk frame.
        std::vector<float> chunkEmbeddings;
        // The valid embedding frames, as the model reports them.
        std::int64_t chunkLength = 0;
    };

    // Compiles the source model at `mainModelPath` and loads it with the given compute units, else the
    // recommended ones. Compile and load errors pass unchanged.
    static SortformerModels load(const SortformerConfig& config, const std::filesystem::path& mainModelPath,
                                 std::optional<platform::ComputeUnits> computeUnits = std::nullopt);
    // The configuration's variant and precision from the Sortformer repository under `cacheDirectory`
    // (by default the models root), downloaded when missing. Throws SortformerError::modelLoadFailed for
    // a configuration without variant (before any request), the download and load errors otherwise.
    static SortformerModels loadFromHuggingFace(
        const SortformerConfig& config, const std::optional<std::filesystem::path>& cacheDirectory,
        std::optional<platform::ComputeUnits> computeUnits = std::nullopt,
        const DownloadProgressHandler& progressHandler = {}, const DownloadContext& context = {});

    // Allocates the input arrays for `config`'s geometry; throws DiarizerError::memoryAllocationFailed.
    SortformerModels(const SortformerConfig& config, std::shared_ptr<platform::Model> main,
                     double compilationDuration);

    // The large fp16 high-context models on a machine under 8 GiB go to the CPU alone (compiling them
    // for the Neural Engine can stall for minutes, logged as a warning); everything else may use all.
    static platform::ComputeUnits recommendedComputeUnits(const SortformerConfig& config);
    static platform::ComputeUnits recommendedComputeUnits(const SortformerConfig& config,
                                                          std::uint64_t physicalMemoryBytes);
    // All compute units (CPU and Neural Engine under CI), low-precision GPU accumulation allowed.
    static platform::ModelConfiguration defaultConfiguration();

    const std::shared_ptr<platform::Model>& mainModel() const { return mainModel_; }
    double compilationDuration() const { return compilationDuration_; }
    // Read from the model's metadata on every access; absent when a key is missing or not a plain
    // decimal integer.
    std::optional<EmbeddedConfig> embeddedConfig() const;

    // One inference: the inputs are copied into the arrays (cut at, or zero-padded to, their sizes),
    // the lengths stored. Throws SortformerError::inferenceFailed for a length that does not fit the
    // model's int32 inputs, a missing output or a negative reported length; prediction errors unchanged.
    // `config` changes nothing: every size comes from the arrays.
    MainModelOutput runMainModel(std::span<const float> chunk, std::int64_t chunkLength,
                                 std::span<const float> spkcache, std::int64_t spkcacheLength,
                                 std::span<const float> fifo, std::int64_t fifoLength,
                                 const SortformerConfig& config) const;
    // The same into `output`, whose vectors are reused.
    void runMainModel(std::span<const float> chunk, std::int64_t chunkLength, std::span<const float> spkcache,
                      std::int64_t spkcacheLength, std::span<const float> fifo, std::int64_t fifoLength,
                      const SortformerConfig& config, MainModelOutput& output) const;

    // The input arrays, for inspection.
    struct Buffers {
        ANEMemoryOptimizer memoryOptimizer;
        std::shared_ptr<platform::MultiArray> chunkArray;
        std::shared_ptr<platform::MultiArray> chunkLengthArray;
        std::shared_ptr<platform::MultiArray> fifoArray;
        std::shared_ptr<platform::MultiArray> fifoLengthArray;
        std::shared_ptr<platform::MultiArray> spkcacheArray;
        std::shared_ptr<platform::MultiArray> spkcacheLengthArray;
    };
    const Buffers& buffers() const { return *buffers_; }

private:
    std::shared_ptr<platform::Model> mainModel_;
    double compilationDuration_ = 0;
    std::shared_ptr<Buffers> buffers_;
};

} // namespace sonqua
