/*
 * Loads the combined Sortformer model, from a local path or through the model hub, and runs it one
 * chunk at a time. The constructor allocates the input arrays from the configuration's sizes;
 * runMainModel() rewrites them, predicts, picks the outputs by name and element type, and copies
 * them out as float32. Since a run reuses the same arrays and takes no lock here, runs on one
 * object must not overlap. A missing output or a length out of range ends the run with an
 * inference error.
 */
#include "Sonqua/Diarizer/Sortformer/SortformerModels.h"

#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "Platform/Accelerate/Float16.h"
#include "Platform/Foundation/Environment.h"
#include "Sonqua/Diarizer/Sortformer/SortformerError.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/ML/ZeroCopyDiarizerFeatureProvider.h"
#include "Sonqua/Shared/Repo.h"
#include "Sonqua/Shared/Runtime/SystemInfo.h"

// The model's outputs are untrusted: every length read from them is checked before use.
namespace sonqua {

namespace fs = std::filesystem;

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// 8 GiB in bytes. The shift is done in 64 bits because the result, 8589934592, does not fit a
// 32-bit integer.
constexpr std::uint64_t sortformerSmallMachineBytes = std::uint64_t{8} << 30;

const AppLogger& sortformerModelsLogger() {
    static const AppLogger logger("SortformerModels");
    return logger;
}

// An optional single sign, then one or more ASCII digits and nothing else, within 64 bits.
std::optional<std::int64_t> plainInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars takes a minus sign but no plus, so the plus is stripped by hand. The digit
        // test then refuses a lone "+" and a doubled sign such as "+-5", which from_chars would
        // otherwise read as -5.
        if (text.empty() || text.front() < '0' || text.front() > '9') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing the end pointer refuses trailing characters, as in "12x" or "12 "; a value beyond
    // 64 bits arrives as an error code.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Copies the first min(count, source) floats into the array's storage in order and zeroes the rest.
void fillSortformerInput(MultiArray& array, std::span<const float> source) {
    // The zeroing matters because the arrays are reused: after a long chunk, a shorter one would
    // otherwise be followed by the old chunk's tail.
    ANEMemoryOptimizer::optimizedCopy(source, array, 0, true);
}

void writeSortformerLength(MultiArray& array, std::int64_t length, std::string_view input) {
    // Lengths are counted in 64 bits but the model takes int32. Without this test 2147483648 would
    // be stored as -2147483648. The input's name goes into the error so that the caller can tell
    // which length was refused.
    if (length < 0 || length > std::numeric_limits<std::int32_t>::max()) {
        throw SortformerError::inferenceFailedError(
            fmt::format("{} of {} does not fit the model input", input, length));
    }
    array.data<std::int32_t>()[0] = static_cast<std::int32_t>(length);
}

// True when the elements fill the storage without gaps, which is what lets a reader treat it as
// one flat run. An array of 24 float32 values is dense at 96 bytes; a larger byte count means
// padding between rows.
bool isDense(const MultiArray& array) {
    return array.byteCount() == array.count() * array.dataType().elementSize();
}

// Every scalar of a float32 or float16 array in index order, widened to float32.
void readSortformerScalars(const MultiArray& array, std::vector<float>& values) {
    const std::size_t count = array.count();
    // Resizing keeps the vector's capacity, so repeated runs into the same output need no new
    // allocation once it is large enough.
    values.resize(count);
    if (isDense(array) && array.dataType() == MultiArrayDataType::float32) {
        std::memcpy(values.data(), array.data<float>(), count * sizeof(float));
    } else if (isDense(array) && array.dataType() == MultiArrayDataType::float16) {
        platform::convertHalfToFloat(array.data<std::uint16_t>(), values.data(), count);
    } else {
        // Padded arrays and other element types are read one by one through their logical index,
        // since a block copy would carry the padding along.
        for (std::size_t i = 0; i < count; ++i) {
            values[i] = static_cast<float>(array.number(i));
        }
    }
}

// The named output when it is an array of that element type.
std::shared_ptr<MultiArray> typedOutput(const platform::DictionaryFeatureProvider& result,
                                        const std::string& name, MultiArrayDataType type) {
    // A missing output and one of another element type both give null, so callers can chain
    // fallbacks with one test and read the data as that type afterwards.
    auto array = result.multiArray(name);
    if (array && array->dataType() == type) {
        return array;
    }
    return nullptr;
}

using SortformerLoadClock = std::chrono::steady_clock;

double sortformerSecondsSince(SortformerLoadClock::time_point start) {
    // The steady clock does not jump when the system time is set, so the difference cannot turn
    // negative.
    return std::chrono::duration<double>(SortformerLoadClock::now() - start).count();
}

} // namespace

// The array sizes are settled here for the object's life. A later run with longer input is cut to
// them by fillSortformerInput(), so the model and the configuration must belong together.
SortformerModels::SortformerModels(const SortformerConfig& config, std::shared_ptr<platform::Model> main,
                                   double compilationDuration)
    : mainModel_(std::move(main)), compilationDuration_(compilationDuration),
      buffers_(std::make_shared<Buffers>()) {
    // Negative settings become 0 before the cast; -1 turned straight into an unsigned size would
    // ask for an enormous array.
    const auto count = [](int value) { return static_cast<std::size_t>(std::max(value, 0)); };
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;
    Buffers& b = *buffers_;
    // The feature inputs are shaped batch, frames, values per frame, so a flat frame-major span
    // can be copied in without reordering.
    b.chunkArray = b.memoryOptimizer.createAlignedArray(
        {1, count(config.chunkMelFrames()), count(config.melFeatures)}, f32);
    b.fifoArray =
        b.memoryOptimizer.createAlignedArray({1, count(config.fifoLen), count(config.preEncoderDims)}, f32);
    b.spkcacheArray = b.memoryOptimizer.createAlignedArray(
        {1, count(config.spkcacheLen), count(config.preEncoderDims)}, f32);
    // The model gets arrays of fixed size, and these single int32 values tell it how many of the
    // frames are real.
    b.chunkLengthArray = b.memoryOptimizer.createAlignedArray({1}, i32);
    b.fifoLengthArray = b.memoryOptimizer.createAlignedArray({1}, i32);
    b.spkcacheLengthArray = b.memoryOptimizer.createAlignedArray({1}, i32);
}

platform::ComputeUnits SortformerModels::recommendedComputeUnits(const SortformerConfig& config) {
    // Host memory is read only here; the other overload takes it as an argument, so its choice
    // depends on nothing but its inputs.
    return recommendedComputeUnits(config, SystemInfo::currentHost().physicalMemory);
}

platform::ComputeUnits SortformerModels::recommendedComputeUnits(const SortformerConfig& config,
                                                                 std::uint64_t physicalMemoryBytes) {
    using Variant = ModelNames::Sortformer::Variant;
    // The variant is optional and must be tested before it is dereferenced. A configuration
    // without one counts as not high-context.
    const bool highContext = config.modelVariant && (*config.modelVariant == Variant::highContextV2 ||
                                                     *config.modelVariant == Variant::highContextV2_1);
    const double gibibytes = static_cast<double>(physicalMemoryBytes) / static_cast<double>(1 << 30);
    // All three conditions must hold for the CPU-only choice. A high-context fp16 model on 6 GiB
    // gets it and logs 6.0GB; the same model at exactly 8 GiB, or another precision on 6 GiB, gets
    // all units.
    if (highContext && config.precision == ModelNames::Sortformer::ModelPrecision::fp16 &&
        physicalMemoryBytes < sortformerSmallMachineBytes) {
        // Dereferencing the variant is valid here because highContext is true only when it has a
        // value, and then it is one of these two.
        const std::string_view caseName =
            *config.modelVariant == Variant::highContextV2 ? "highContextV2" : "highContextV2_1";
        sortformerModelsLogger().warning(fmt::format(
            "Loading large fp16 {} head on a {:.1f}GB device with .cpuOnly to avoid the multi-minute ANE "
            "compile hang. Use SortformerConfig.precision = .palettized for an ANE-friendly ~330MB build, "
            "or pass computeUnits explicitly to override.",
            caseName, gibibytes));
        return platform::ComputeUnits::cpuOnly;
    }
    return platform::ComputeUnits::all;
}

platform::ModelConfiguration SortformerModels::defaultConfiguration() {
    // What counts is whether CI is set, not its value. The two load functions below do not use
    // this configuration; without explicit units they ask recommendedComputeUnits().
    return MLModelConfigurationUtils::defaultConfiguration(platform::Environment::get("CI")
                                                               ? platform::ComputeUnits::cpuAndNeuralEngine
                                                               : platform::ComputeUnits::all);
}

// Reads the streaming sizes stored in the model's own metadata. The result is all or nothing: one
// missing key or malformed number gives no configuration, so a caller never sees a half-filled
// one.
std::optional<SortformerModels::EmbeddedConfig> SortformerModels::embeddedConfig() const {
    const auto& metadata = mainModel_->modelDescription().metadata.creatorDefined;
    std::int64_t values[5] = {};
    // The order of the keys must match the order of the fields in EmbeddedConfig, because the
    // values are passed on by position at the end.
    constexpr std::string_view keys[5] = {"chunk_len", "chunk_left_context", "chunk_right_context",
                                          "fifo_len", "spkcache_len"};
    for (std::size_t i = 0; i < 5; ++i) {
        const auto found = metadata.find(std::string(keys[i]));
        if (found == metadata.end()) {
            return std::nullopt;
        }
        // "188" and "+188" both give 188, while "188.0" gives nothing. A negative number is
        // accepted, so checking the range is left to the caller.
        const std::optional<std::int64_t> value = plainInteger(found->second);
        if (!value) {
            return std::nullopt;
        }
        values[i] = *value;
    }
    return EmbeddedConfig{values[0], values[1], values[2], values[3], values[4]};
}

SortformerModels::MainModelOutput
SortformerModels::runMainModel(std::span<const float> chunk, std::int64_t chunkLength,
                               std::span<const float> spkcache, std::int64_t spkcacheLength,
                               std::span<const float> fifo, std::int64_t fifoLength,
                               const SortformerConfig& config) const {
    // Starts from a fresh output on each call. A loop over chunks can use the other overload with
    // one output object and keep its vectors' storage.
    MainModelOutput output;
    runMainModel(chunk, chunkLength, spkcache, spkcacheLength, fifo, fifoLength, config, output);
    return output;
}

// The configuration is not read, since the input shapes were settled in the constructor. The
// lengths are passed on separately from the spans: the spans decide what is copied, the lengths
// what the model is told is valid.
void SortformerModels::runMainModel(std::span<const float> chunk, std::int64_t chunkLength,
                                    std::span<const float> spkcache, std::int64_t spkcacheLength,
                                    std::span<const float> fifo, std::int64_t fifoLength,
                                    const SortformerConfig& /*config*/, MainModelOutput& output) const {
    // The method is const, yet it writes to the arrays behind the shared pointer, so constness
    // does not make two simultaneous runs independent.
    Buffers& b = *buffers_;
    // Lengths first: a refused length leaves the arrays as they were.
    writeSortformerLength(*b.chunkLengthArray, chunkLength, "chunk_lengths");
    writeSortformerLength(*b.fifoLengthArray, fifoLength, "fifo_lengths");
    writeSortformerLength(*b.spkcacheLengthArray, spkcacheLength, "spkcache_lengths");
    fillSortformerInput(*b.chunkArray, chunk);
    fillSortformerInput(*b.fifoArray, fifo);
    fillSortformerInput(*b.spkcacheArray, spkcache);
    // The keys are the input names the model looks up, so they must stay spelled as the model
    // declares them.
    const ZeroCopyDiarizerFeatureProvider features({
        {"chunk", platform::FeatureValue(b.chunkArray)},
        {"chunk_lengths", platform::FeatureValue(b.chunkLengthArray)},
        {"spkcache", platform::FeatureValue(b.spkcacheArray)},
        {"spkcache_lengths", platform::FeatureValue(b.spkcacheLengthArray)},
        {"fifo", platform::FeatureValue(b.fifoArray)},
        {"fifo_lengths", platform::FeatureValue(b.fifoLengthArray)},
    });
    const platform::DictionaryFeatureProvider result = mainModel_->prediction(features);

    // The outputs go by two names, with and without the suffix; the suffixed one is tried first
    // and wins when both are present.
    auto preds = typedOutput(result, "speaker_preds_out", MultiArrayDataType::float32);
    if (!preds) {
        preds = typedOutput(result, "speaker_preds", MultiArrayDataType::float32);
    }
    if (!preds) {
        throw SortformerError::inferenceFailedError("Missing speaker_preds or speaker_preds_out");
    }
    auto lengths = typedOutput(result, "chunk_pre_encoder_lengths_out", MultiArrayDataType::int32);
    // An empty array counts as missing, because element 0 is read further down.
    if (!lengths || lengths->count() == 0) {
        lengths = typedOutput(result, "chunk_pre_encoder_lengths", MultiArrayDataType::int32);
    }
    if (!lengths || lengths->count() == 0) {
        throw SortformerError::inferenceFailedError(
            "Missing chunk_pre_encoder_lengths or chunk_pre_encoder_lengths_out");
    }
    auto embs = typedOutput(result, "chunk_pre_encoder_embs_out", MultiArrayDataType::float32);
    if (!embs) {
        embs = typedOutput(result, "chunk_pre_encoder_embs", MultiArrayDataType::float32);
    }
    // Half precision is the last resort, tried only under the suffixed name after both float32
    // lookups failed. readSortformerScalars() widens it, so callers get float32 either way.
    if (!embs) {
        embs = typedOutput(result, "chunk_pre_encoder_embs_out", MultiArrayDataType::float16);
    }
    if (!embs) {
        throw SortformerError::inferenceFailedError("Missing chunk_pre_encoder_embs_out");
    }
    const auto reported = static_cast<std::int64_t>(lengths->number(0));
    // The count comes from the model, so a negative one is refused before it can reach code that
    // uses it as a size.
    if (reported < 0) {
        throw SortformerError::inferenceFailedError(
            fmt::format("The model reported {} chunk frames", reported));
    }
    // The output is first touched here, after the checks, so a run that fails one of them leaves
    // the caller's previous results in place.
    readSortformerScalars(*preds, output.predictions);
    readSortformerScalars(*embs, output.chunkEmbeddings);
    output.chunkLength = reported;
}

SortformerModels SortformerModels::load(const SortformerConfig& config, const fs::path& mainModelPath,
                                        std::optional<platform::ComputeUnits> computeUnits) {
    const AppLogger& logger = sortformerModelsLogger();
    logger.info("Loading Sortformer models from local paths (combined pipeline mode)");
    // Taken before compilation, so the duration stored in the object covers both compiling and
    // loading.
    const auto start = SortformerLoadClock::now();
    logger.info("Compiling main model...");
    const fs::path compiled = platform::Model::compileModel(mainModelPath);
    platform::ModelConfiguration configuration;
    // Units given by the caller win over the recommendation based on variant, precision and
    // memory.
    configuration.computeUnits = computeUnits.value_or(recommendedComputeUnits(config));
    auto model = platform::Model::load(compiled, configuration);
    logger.info(
        fmt::format("Loaded main Sortformer model (computeUnits={})", configuration.computeUnits.rawValue()));
    const double seconds = sortformerSecondsSince(start);
    logger.info(fmt::format("Models loaded in {:.2f}s", seconds));
    return SortformerModels(config, std::move(model), seconds);
}

SortformerModels SortformerModels::loadFromHuggingFace(const SortformerConfig& config,
                                                       const std::optional<fs::path>& cacheDirectory,
                                                       std::optional<platform::ComputeUnits> computeUnits,
                                                       const DownloadProgressHandler& progressHandler,
                                                       const DownloadContext& context) {
    const AppLogger& logger = sortformerModelsLogger();
    logger.info("Loading Sortformer models from HuggingFace...");
    const auto start = SortformerLoadClock::now();
    const fs::path directory = cacheDirectory.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    // The variant decides which file to fetch. Without one there is no name to ask for, so the
    // call fails before anything is downloaded.
    if (!config.modelVariant) {
        throw SortformerError::modelLoadFailedError("Unsupported Sortformer configuration");
    }
    // The precision is part of the choice, so two precisions of one variant can name different
    // files.
    const std::string fileName = config.modelVariant->fileName(config.precision);
    logger.info(fmt::format("Downloading Sortformer models from HuggingFace from bundle: {}...", fileName));
    const platform::ComputeUnits units = computeUnits.value_or(recommendedComputeUnits(config));
    // The same name serves as the single requested model and as the key looked up in the returned
    // table, so the two must stay identical.
    const ModelHub::ModelTable models =
        ModelHub::loadModels(Repo::sortformer, {fileName}, directory, units, fileName,
                             DownloadConfig::defaultConfig(), progressHandler, context);
    const auto found = models.find(fileName);
    // An absent entry and a null model are treated alike, which keeps a null pointer from reaching
    // the constructor and failing later in a run.
    if (found == models.end() || !found->second) {
        throw SortformerError::modelLoadFailedError("Failed to load Sortformer models from HuggingFace");
    }
    // Unlike in load(), this time includes whatever the hub spends on downloading, and it is
    // stored in the same duration field.
    const double seconds = sortformerSecondsSince(start);
    logger.info(fmt::format("Sortformer models loaded from HuggingFace in {:.2f}s", seconds));
    return SortformerModels(config, found->second, seconds);
}

} // namespace sonqua
