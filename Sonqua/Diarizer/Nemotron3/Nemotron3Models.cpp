/*
 * Feeds mel chunks and the streaming state to the diarization model and reads its answers back as
 * plain floats. The constructor sizes one set of arrays from the configuration, and each inference
 * overwrites them. run fills six inputs for the graph that embeds the chunk itself; runSplit
 * multiplies the chunk on the host and packs cache, FIFO and chunk into one sequence. Both predict
 * through predictWithBackings, find the outputs with outputArray and unpack them with floats,
 * timing preparation, prediction and readback. The loading functions pass straight on to
 * Nemotron3ModelsLoader.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Models.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "Platform/Accelerate/Float16.h"
#include "Platform/Accelerate/MatrixProduct.h"
#include "Platform/Accelerate/VectorCopy.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Error.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3ModelsLoader.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::MultiArray;
using platform::MultiArrayDataType;
using Shape = std::vector<std::size_t>;

namespace {

// The element type the model declares for an output; Float16 when it declares none.
MultiArrayDataType declaredOutputType(const platform::Model& model, const std::string& name) {
    const auto& outputs = model.modelDescription().outputDescriptionsByName;
    const auto found = outputs.find(name);
    if (found == outputs.end() || found->second.type != platform::FeatureType::multiArray ||
        !found->second.multiArrayConstraint) {
        return MultiArrayDataType::float16;
    }
    return found->second.multiArrayConstraint->dataType;
}

// Turns a configured frame count into an array dimension. A negative count is refused here because
// the cast to std::size_t would make it a huge size; zero passes.
std::size_t bufferFrames(int frames) {
    if (frames < 0) {
        throw Nemotron3Error::invalidState("the configuration has a negative size");
    }
    return static_cast<std::size_t>(frames);
}

// The row-major strides of a shape.
Shape denseStrides(const Shape& shape) {
    // Built from the last dimension back: {2, 3, 4} gives {12, 4, 1}, each stride being the
    // product of the dimensions after it. floats compares this with an array's own strides to spot
    // gaps.
    Shape strides(shape.size(), 1);
    for (std::size_t i = shape.size(); i > 1; --i) {
        strides[i - 2] = strides[i - 1] * shape[i - 1];
    }
    return strides;
}

// The fallback of floats for layouts and element types its bulk copies don't handle, at the price
// of one call per element. The caller must have sized values to the array's count.
void readElementByElement(const MultiArray& array, std::vector<float>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(array.number(i));
    }
}

// Mel values per encoder frame of the split graph's projection: subsampling × mel bands.
constexpr std::size_t projectionInputs = 1024;

using InferenceClock = std::chrono::steady_clock;

// Returns the time since phaseStart and moves phaseStart to now, so successive calls measure
// back-to-back phases without gap or overlap.
double secondsSince(InferenceClock::time_point& phaseStart) {
    const auto now = InferenceClock::now();
    const double seconds = std::chrono::duration<double>(now - phaseStart).count();
    phaseStart = now;
    return seconds;
}

const AppLogger& inferenceLogger() {
    static const AppLogger logger("Nemotron3Models");
    return logger;
}

// Copies the first min(count, source) values into the array's storage in order and zeroes the rest;
// only Float32 arrays are written.
void fillFloat32(MultiArray& array, std::span<const float> source) {
    if (array.dataType() != platform::MultiArrayDataType::float32) {
        return;
    }
    // The arrays outlive an inference, so the tail must be cleared or the previous chunk's values
    // would stay: 5 values put into an array of 8 leave the last 3 zero. Values beyond the array's
    // count are dropped.
    const std::size_t count = array.count();
    const std::size_t copied = std::min(count, source.size());
    float* to = array.data<float>();
    platform::copyFloats(source.data(), to, copied);
    platform::clearFloats(to + copied, count - copied);
}

void writeLength(MultiArray& array, std::int64_t length) {
    // The length is stored as Int32, so a value outside 0 to 2147483647 is refused instead of
    // being narrowed to another number.
    if (length < 0 || length > std::numeric_limits<std::int32_t>::max()) {
        throw Nemotron3Error::invalidState(fmt::format("the length {} does not fit the model input", length));
    }
    array.data<std::int32_t>()[0] = static_cast<std::int32_t>(length);
}

// Rounds up, so a partly filled last encoder frame still counts: with a factor of 8, 16 mel frames
// give (16 + 7) / 8 = 2 and 17 give 3. Negative input counts as 0.
std::int64_t encoderFrames(std::int64_t melFrames) {
    const std::int64_t sub = Nemotron3Config::subsamplingFactor;
    return (std::max<std::int64_t>(melFrames, 0) + sub - 1) / sub;
}

} // namespace

Nemotron3Models::Nemotron3Models(const Nemotron3Config& config, std::shared_ptr<platform::Model> model,
                                 std::vector<float> silenceEmbedding,
                                 std::optional<std::vector<float>> preEncodeProjection,
                                 double compilationDuration)
    : model_(std::move(model)),
      silenceEmbedding_(std::make_shared<const std::vector<float>>(std::move(silenceEmbedding))),
      preEncodeProjection_(
          std::make_shared<const std::optional<std::vector<float>>>(std::move(preEncodeProjection))),
      compilationDuration_(compilationDuration), buffers_(std::make_shared<Buffers>()) {
    const std::size_t dims = Nemotron3Config::preEncoderDims;
    const std::size_t speakers = Nemotron3Config::numSpeakers;
    // The window is the chunk with both contexts, in encoder frames. For example, a chunk of 6
    // with contexts of 1 and 1, a cache of 188 and a FIFO of 40 make a window of 8 and a total of
    // 236.
    const std::size_t window = bufferFrames(config.chunkLen) + bufferFrames(config.chunkLeftContext) +
                               bufferFrames(config.chunkRightContext);
    const std::size_t cache = bufferFrames(config.spkcacheLen);
    const std::size_t fifo = bufferFrames(config.fifoLen);
    const std::size_t total = cache + fifo + window;
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;

    Buffers& b = *buffers_;
    // The chunk goes in as mel frames, subsamplingFactor per encoder frame, while the cache and
    // FIFO already hold embeddings of dims values per encoder frame.
    b.chunkArray = b.memoryOptimizer.createAlignedArray(
        {1, window * Nemotron3Config::subsamplingFactor, Nemotron3Config::melFeatures}, f32);
    b.chunkLengthArray = b.memoryOptimizer.createAlignedArray({1}, i32);
    b.spkcacheArray = b.memoryOptimizer.createAlignedArray({1, cache, dims}, f32);
    b.spkcacheLengthArray = b.memoryOptimizer.createAlignedArray({1}, i32);
    b.fifoArray = b.memoryOptimizer.createAlignedArray({1, fifo, dims}, f32);
    b.fifoLengthArray = b.memoryOptimizer.createAlignedArray({1}, i32);
    // runSplit takes the presence of these three arrays as the sign of a split configuration; in a
    // monolithic one they stay null.
    if (config.splitGraph) {
        b.packedArray = b.memoryOptimizer.createAlignedArray({1, total, dims}, f32);
        b.attnBiasArray = MultiArray::make({1, 1, 1, total}, f32);
        b.outputMaskArray = MultiArray::make({1, total, 1}, f32);
    }
    // The type is read through model_, as the model parameter was moved from above.
    b.predsBacking = MultiArray::make({1, total, speakers}, declaredOutputType(*model_, "speaker_preds"));
    b.hiresBacking = MultiArray::make({1, total * Nemotron3Config::upsampleFactor, speakers},
                                      declaredOutputType(*model_, "speaker_preds_10ms"));
    b.predictionOptions.outputBackings.emplace("speaker_preds", b.predsBacking);
    b.predictionOptions.outputBackings.emplace("speaker_preds_10ms", b.hiresBacking);
    // The split graph's chunk embeddings come from the host's own projection, so there is no such
    // output to back and embsBacking stays null.
    if (!config.splitGraph) {
        b.embsBacking =
            MultiArray::make({1, window, dims}, declaredOutputType(*model_, "chunk_pre_encode_embs"));
        b.predictionOptions.outputBackings.emplace("chunk_pre_encode_embs", b.embsBacking);
    }
}

std::vector<float> Nemotron3Models::floats(const MultiArray& array) {
    std::vector<float> values;
    floats(array, values);
    return values;
}

// Chooses the cheapest copy the layout allows: whole rows when the elements within a row are
// adjacent, element by element otherwise. values is resized to the count, so a shorter array
// leaves no old values behind.
void Nemotron3Models::floats(const MultiArray& array, std::vector<float>& values) {
    const std::size_t count = array.count();
    const Shape& shape = array.shape();
    const Shape& strides = array.strides();
    values.resize(count);
    if (count == 0) {
        return;
    }
    if (strides.empty() || strides.back() != 1) {
        readElementByElement(array, values);
        return;
    }
    // A matrix of rows × columns whose rows lie rowStep elements apart.
    std::size_t rows = 1;
    std::size_t columns = count;
    std::size_t rowStep = count;
    const std::size_t rank = shape.size();
    // Dimensions of 1 before the last two add no offset, so their strides don't matter. Shape {1,
    // 3, 4} with strides {48, 16, 1} is read as 3 rows of 4 from offsets 0, 16 and 32.
    const bool leadingOnes =
        rank >= 2 && std::all_of(shape.begin(), shape.end() - 2, [](std::size_t d) { return d == 1; });
    if (leadingOnes) {
        rows = shape[rank - 2];
        columns = shape[rank - 1];
        rowStep = strides[rank - 2];
    } else if (strides != denseStrides(shape)) {
        // Gaps between higher dimensions can't be described by one row step. A dense array of
        // higher rank skips this branch and is copied as a single row of count values.
        readElementByElement(array, values);
        return;
    }

    if (array.dataType() == MultiArrayDataType::float16) {
        // Widened row by row, skipping any padding between rows.
        const std::uint16_t* source = array.data<std::uint16_t>();
        for (std::size_t r = 0; r < rows; ++r) {
            platform::convertHalfToFloat(source + r * rowStep, values.data() + r * columns, columns);
        }
        return;
    }
    if (array.dataType() == MultiArrayDataType::float32) {
        const float* source = array.data<float>();
        for (std::size_t r = 0; r < rows; ++r) {
            platform::copyFloats(source + r * rowStep, values.data() + r * columns, columns);
        }
        return;
    }
    readElementByElement(array, values);
}

DictionaryFeatureProvider
Nemotron3Models::predictWithBackings(const platform::FeatureProvider& features) const {
    platform::PredictionOptions& options = buffers_->predictionOptions;
    std::string refusal;
    try {
        return model_->prediction(features, options);
    } catch (const std::exception& error) {
        // Without backings there is nothing left to drop, so the error goes to the caller. With
        // them, any std::exception counts as a refusal and leads to the second attempt.
        if (options.outputBackings.empty()) {
            throw;
        }
        // Copied because error ends with the handler, while the retry runs after it; an error of
        // the retry itself reaches the caller.
        refusal = error.what();
    }
    inferenceLogger().warning(fmt::format("Output backings rejected ({}); retrying without them", refusal));
    // For good: every later prediction of this model reads its outputs from the result.
    options.outputBackings.clear();
    return model_->prediction(features, options);
}

std::shared_ptr<MultiArray> Nemotron3Models::outputArray(const DictionaryFeatureProvider& result,
                                                         const std::string& name,
                                                         const std::shared_ptr<MultiArray>& backing) const {
    // The result's own array wins, which is also how outputs are found once the backings were
    // dropped. The answer is null when the result lacks the name and no backing was made for it.
    if (auto array = result.multiArray(name)) {
        return array;
    }
    return backing;
}

Nemotron3Models::Output Nemotron3Models::run(std::span<const float> chunk, std::int64_t chunkLength,
                                             const Nemotron3StreamingState& state,
                                             const Nemotron3Config& config) const {
    Output output;
    run(chunk, chunkLength, state, config, output);
    return output;
}

void Nemotron3Models::run(std::span<const float> chunk, std::int64_t chunkLength,
                          const Nemotron3StreamingState& state, const Nemotron3Config& /*config*/,
                          Output& output) const {
    Buffers& b = *buffers_;
    auto phase = InferenceClock::now();
    fillFloat32(*b.chunkArray, chunk);
    fillFloat32(*b.spkcacheArray, state.spkcache);
    fillFloat32(*b.fifoArray, state.fifo);
    writeLength(*b.chunkLengthArray, chunkLength);
    writeLength(*b.spkcacheLengthArray, static_cast<std::int64_t>(state.spkcacheLength));
    writeLength(*b.fifoLengthArray, static_cast<std::int64_t>(state.fifoLength));
    const DictionaryFeatureProvider features(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"chunk", b.chunkArray},
        {"chunk_lengths", b.chunkLengthArray},
        {"spkcache", b.spkcacheArray},
        {"spkcache_lengths", b.spkcacheLengthArray},
        {"fifo", b.fifoArray},
        {"fifo_lengths", b.fifoLengthArray},
    });
    output.inputPrepSeconds = secondsSince(phase);

    const DictionaryFeatureProvider result = predictWithBackings(features);
    output.predictSeconds = secondsSince(phase);

    const auto preds = outputArray(result, "speaker_preds", b.predsBacking);
    const auto hires = outputArray(result, "speaker_preds_10ms", b.hiresBacking);
    const auto embs = outputArray(result, "chunk_pre_encode_embs", b.embsBacking);
    // On a split configuration embsBacking is null, so run ends here unless the result itself
    // carries the embeddings.
    if (!embs) {
        throw Nemotron3Error::inferenceFailed("Missing chunk_pre_encode_embs output");
    }
    floats(*preds, output.predictions);
    floats(*hires, output.highResPredictions);
    floats(*embs, output.chunkEmbeddings);
    output.chunkLength = encoderFrames(chunkLength);
    output.readbackSeconds = secondsSince(phase);
}

Nemotron3Models::Output Nemotron3Models::runSplit(std::span<const float> chunk, std::int64_t chunkLength,
                                                  const Nemotron3StreamingState& state,
                                                  const Nemotron3Config& config) const {
    Output output;
    runSplit(chunk, chunkLength, state, config, output);
    return output;
}

void Nemotron3Models::runSplit(std::span<const float> chunk, std::int64_t chunkLength,
                               const Nemotron3StreamingState& state, const Nemotron3Config& config,
                               Output& output) const {
    Buffers& b = *buffers_;
    const auto& projection = *preEncodeProjection_;
    if (!b.packedArray || !b.attnBiasArray || !b.outputMaskArray || !projection) {
        throw Nemotron3Error::invalidState("runSplit called on a non-split configuration");
    }
    const auto window = static_cast<std::size_t>(config.chunkEncFrames());
    // The bias has one element per packed row, so its count is the sequence length fixed at
    // construction. The config passed in may differ from the one used then, hence the checks
    // below.
    const std::size_t total = b.attnBiasArray->count();
    const std::size_t dims = Nemotron3Config::preEncoderDims;
    const std::int64_t chunkRows = encoderFrames(chunkLength);
    // The model's buffers were sized for one geometry; the lengths must fit it.
    if (chunk.size() < window * projectionInputs || projection->size() < projectionInputs * dims ||
        state.spkcache.size() < state.spkcacheLength * dims || state.fifo.size() < state.fifoLength * dims ||
        state.spkcacheLength + state.fifoLength + static_cast<std::size_t>(chunkRows) > total ||
        static_cast<std::size_t>(chunkRows) > window || b.packedArray->shape()[1] != total) {
        throw Nemotron3Error::invalidState(
            fmt::format("a chunk of {} frames with {} cache and {} FIFO frames does not fit {} packed frames",
                        chunkRows, state.spkcacheLength, state.fifoLength, total));
    }
    auto phase = InferenceClock::now();

    // The pre-encoder projection on the host: window rows of 1024 mel values times 1024 × dims.
    output.chunkEmbeddings.resize(window * dims);
    // Every window row is multiplied even when chunkLength is shorter, which is why chunk must
    // hold the full window * projectionInputs values. Rows past chunkRows stay in chunkEmbeddings
    // but don't enter the packed sequence.
    platform::multiplyMatrices(chunk.data(), window, projectionInputs, projection->data(), dims,
                               output.chunkEmbeddings.data());

    MultiArray& packed = *b.packedArray;
    float* packedData = packed.data<float>();
    // Rows are placed by the array's own stride, which may exceed dims in an aligned array.
    const std::size_t rowStep = packed.strides()[1];
    std::size_t filled = 0;
    // filled is captured by reference and runs on over the calls, so each block of rows starts
    // where the one before ended.
    const auto putRows = [&](const float* rows, std::size_t count) {
        for (std::size_t r = 0; r < count; ++r, ++filled) {
            platform::copyFloats(rows + r * dims, packedData + filled * rowStep, dims);
        }
    };
    // The predictions' rows follow this same order. With 100 cache, 40 FIFO and 8 chunk rows in a
    // sequence of 236, rows 0–99, 100–139 and 140–147 are written and 148–235 cleared.
    putRows(state.spkcache.data(), state.spkcacheLength);
    putRows(state.fifo.data(), state.fifoLength);
    putRows(output.chunkEmbeddings.data(), static_cast<std::size_t>(chunkRows));
    for (std::size_t r = filled; r < total; ++r) {
        platform::clearFloats(packedData + r * rowStep, dims);
    }
    // Bias and mask both split at filled: in that example the first 148 entries get bias 0 and
    // mask 1, and the remaining 88 get bias -30000 and mask 0.
    float* bias = b.attnBiasArray->data<float>();
    platform::fillFloats(0.0f, bias, filled);
    platform::fillFloats(-30000.0f, bias + filled, total - filled);
    float* mask = b.outputMaskArray->data<float>();
    platform::fillFloats(1.0f, mask, filled);
    platform::fillFloats(0.0f, mask + filled, total - filled);
    const DictionaryFeatureProvider features(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"packed", b.packedArray},
        {"attn_bias", b.attnBiasArray},
        {"output_mask", b.outputMaskArray},
    });
    output.inputPrepSeconds = secondsSince(phase);

    const DictionaryFeatureProvider result = predictWithBackings(features);
    output.predictSeconds = secondsSince(phase);

    floats(*outputArray(result, "speaker_preds", b.predsBacking), output.predictions);
    floats(*outputArray(result, "speaker_preds_10ms", b.hiresBacking), output.highResPredictions);
    output.chunkLength = chunkRows;
    output.readbackSeconds = secondsSince(phase);
}

std::filesystem::path
Nemotron3Models::repositoryFolder(const std::optional<std::filesystem::path>& cacheDirectory) {
    return Nemotron3ModelsLoader::repositoryFolder(cacheDirectory);
}

Nemotron3Models Nemotron3Models::loadFromHuggingFace(
    const Nemotron3Config& config, const std::optional<std::filesystem::path>& cacheDirectory,
    platform::ComputeUnits computeUnits, const DownloadProgressHandler& progressHandler,
    const DownloadContext& context) {
    return Nemotron3ModelsLoader::loadFromHuggingFace(config, cacheDirectory, computeUnits, progressHandler,
                                                      context);
}

Nemotron3Models Nemotron3Models::load(const Nemotron3Config& config, const std::filesystem::path& directory,
                                      platform::ComputeUnits computeUnits) {
    return Nemotron3ModelsLoader::load(config, directory, computeUnits);
}

void Nemotron3Models::discardStaleCache(const std::filesystem::path& repositoryFolder) {
    Nemotron3ModelsLoader::discardStaleCache(repositoryFolder);
}

} // namespace sonqua
