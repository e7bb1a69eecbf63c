#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/PredictionOptions.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Config.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3StreamingState.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/ML/ANEMemoryOptimizer.h"

namespace sonqua {

// The loaded Nemotron 3 diarization model: one compiled model, its two side files, and the input,
// output and prediction buffers every inference reuses. The model comes as one graph (it pre-encodes the
// mel chunk itself) or as a split graph (the host projects the chunk with a stored matrix and hands the
// model one packed sequence). Copies share the model, the buffers and the prediction options, so one
// inference at a time per loaded model.
class Nemotron3Models {
public:
    // One inference's outputs as plain floats, frame-major, and how long each phase took.
    struct Output {
        // "speaker_preds": numSpeakers values per encoder frame of speaker cache, FIFO and chunk.
        std::vector<float> predictions;
        // "speaker_preds_10ms": the same with upsampleFactor rows per encoder frame.
        std::vector<float> highResPredictions;
        // preEncoderDims values per chunk encoder frame.
        std::vector<float> chunkEmbeddings;
        // The chunk's length in encoder frames.
        std::int64_t chunkLength = 0;
        double inputPrepSeconds = 0;
        double predictSeconds = 0;
        double readbackSeconds = 0;
    };

    // `cacheDirectory` (by default the models root) + the repository's folder name.
    static std::filesystem::path repositoryFolder(const std::optional<std::filesystem::path>& cacheDirectory);

    // Makes sure the repository folder holds current model files (discarding a cache of other weights,
    // downloading what is missing), then loads. Download, deletion and load errors pass unchanged.
    static Nemotron3Models loadFromHuggingFace(const Nemotron3Config& config,
                                               const std::optional<std::filesystem::path>& cacheDirectory,
                                               platform::ComputeUnits computeUnits,
                                               const DownloadProgressHandler& progressHandler = {},
                                               const DownloadContext& context = {});
    // Loads `directory`/modelFileName (or compiles its ".mlpackage") with the side files of
    // `directory`; downloads nothing. Throws Nemotron3Error::modelLoadFailed for missing or malformed
    // files, the model runtime's errors otherwise.
    static Nemotron3Models load(const Nemotron3Config& config, const std::filesystem::path& directory,
                                platform::ComputeUnits computeUnits);
    // Deletes the repository folder unless its weights marker names the current weights. Throws the
    // deletion's error.
    static void discardStaleCache(const std::filesystem::path& repositoryFolder);

    // Builds the buffers around a loaded model. Throws DiarizerError::memoryAllocationFailed when an
    // aligned array cannot be made, Nemotron3Error::invalidState for a configuration no buffer fits.
    Nemotron3Models(const Nemotron3Config& config, std::shared_ptr<platform::Model> model,
                    std::vector<float> silenceEmbedding,
                    std::optional<std::vector<float>> preEncodeProjection, double compilationDuration);

    const std::shared_ptr<platform::Model>& model() const { return model_; }
    const std::vector<float>& silenceEmbedding() const { return *silenceEmbedding_; }
    const std::optional<std::vector<float>>& preEncodeProjection() const { return *preEncodeProjection_; }
    double compilationDuration() const { return compilationDuration_; }

    // The monolithic graph over one chunk of mel features (melFeatures values per frame, `chunkLength`
    // of them valid) with the state's speaker cache and FIFO. Throws the model runtime's errors.
    Output run(std::span<const float> chunk, std::int64_t chunkLength, const Nemotron3StreamingState& state,
               const Nemotron3Config& config) const;
    // The same into `output`, whose vectors are reused: a long recording then allocates no output
    // storage per chunk.
    void run(std::span<const float> chunk, std::int64_t chunkLength, const Nemotron3StreamingState& state,
             const Nemotron3Config& config, Output& output) const;
    // The split graph; throws Nemotron3Error::invalidState on a monolithic configuration before any
    // array is touched, and for lengths that would overfill the packed sequence.
    Output runSplit(std::span<const float> chunk, std::int64_t chunkLength,
                    const Nemotron3StreamingState& state, const Nemotron3Config& config) const;
    void runSplit(std::span<const float> chunk, std::int64_t chunkLength,
                  const Nemotron3StreamingState& state, const Nemotron3Config& config, Output& output) const;

    // A multi-array's values in row-major order of its shape, whatever its strides and element type.
    static std::vector<float> floats(const platform::MultiArray& array);
    // The same into `values`, reusing its storage.
    static void floats(const platform::MultiArray& array, std::vector<float>& values);

    // The buffers, for inspection.
    struct Buffers {
        ANEMemoryOptimizer memoryOptimizer;
        std::shared_ptr<platform::MultiArray> chunkArray;
        std::shared_ptr<platform::MultiArray> chunkLengthArray;
        std::shared_ptr<platform::MultiArray> spkcacheArray;
        std::shared_ptr<platform::MultiArray> spkcacheLengthArray;
        std::shared_ptr<platform::MultiArray> fifoArray;
        std::shared_ptr<platform::MultiArray> fifoLengthArray;
        // Split graph only.
        std::shared_ptr<platform::MultiArray> packedArray;
        std::shared_ptr<platform::MultiArray> attnBiasArray;
        std::shared_ptr<platform::MultiArray> outputMaskArray;
        std::shared_ptr<platform::MultiArray> predsBacking;
        std::shared_ptr<platform::MultiArray> hiresBacking;
        // Monolithic graph only.
        std::shared_ptr<platform::MultiArray> embsBacking;
        // Carries the backings into every prediction; emptied for good once the model refuses them.
        platform::PredictionOptions predictionOptions;
    };
    const Buffers& buffers() const { return *buffers_; }

private:
    // Predicts with the backings, and once without them when the model refuses them.
    platform::DictionaryFeatureProvider predictWithBackings(const platform::FeatureProvider& features) const;
    // The named output of a prediction, or the backing the runtime wrote it into.
    std::shared_ptr<platform::MultiArray>
    outputArray(const platform::DictionaryFeatureProvider& result, const std::string& name,
                const std::shared_ptr<platform::MultiArray>& backing) const;

    std::shared_ptr<platform::Model> model_;
    std::shared_ptr<const std::vector<float>> silenceEmbedding_;
    std::shared_ptr<const std::optional<std::vector<float>>> preEncodeProjection_;
    double compilationDuration_ = 0;
    std::shared_ptr<Buffers> buffers_;
};

} // namespace sonqua
