/*
 * Plays speaker diarization from a script of who speaks when, through a streaming model and an
 * offline one. The script's seconds become 80 ms frame ranges per slot, and a prediction looks up
 * each output row's frame in them. The streaming back end writes the frame number into its
 * embeddings, so rows the caller later feeds back through the speaker cache or the fifo still tell
 * which frame they belong to. The offline back end numbers its calls and derives frames from the
 * window's index. Both keep their position in shared state, so calls must arrive in stream order,
 * with a restart between streams.
 */
#include "tests/Support/ScriptedSortformerModels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedBackends.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

namespace fs = std::filesystem;
using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::ModelBackend;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

constexpr std::size_t sortformerScriptSpeakers = 4;
constexpr std::size_t sortformerScriptDims = 512;
constexpr std::size_t sortformerScriptMels = 128;
// Mel frames per output frame.
constexpr std::int64_t sortformerScriptSubsampling = 8;
constexpr std::size_t offlineScriptWindow = 3072;

// Whole 80 ms frames of a script, per slot.
using SortformerSlotFrames =
    std::array<std::vector<std::pair<std::int64_t, std::int64_t>>, sortformerScriptSpeakers>;

// Times are rounded to the nearest frame, so 0.8 s to 1.6 s becomes frames 10 to 20. The slot is
// taken modulo 4 to stay inside the array: slot 5 lands in slot 1. Entries of one slot may overlap
// and need no order.
SortformerSlotFrames scriptFrames(const std::vector<SortformerActivity>& activity) {
    SortformerSlotFrames frames;
    for (const SortformerActivity& entry : activity) {
        frames[static_cast<std::size_t>(entry.slot) % sortformerScriptSpeakers].emplace_back(
            std::llround(entry.startSeconds / 0.08), std::llround(entry.endSeconds / 0.08));
    }
    return frames;
}

// The start counts as active and the end does not: with the range 10 to 20, frame 19 is active and
// frame 20 silent. An entry whose end is not after its start never matches. The slot must be below
// 4, as it indexes the array unchecked.
float scriptProbability(const SortformerSlotFrames& frames, std::size_t slot, std::int64_t frame,
                        float active, float silent) {
    for (const auto& [start, end] : frames[slot]) {
        if (frame >= start && frame < end) {
            return active;
        }
    }
    return silent;
}

struct StreamingGeometry {
    std::size_t chunkFrames;
    std::size_t totalFrames;
};

// Sizes are in output frames, not mel frames. With a chunk of 6, left context 1 and right context
// 7, the chunk spans 14 frames; a cache of 188 and a fifo of 40 bring the total to 242. The
// bundle's shapes and the prediction both use this, which keeps them in agreement.
StreamingGeometry streamingGeometry(const ScriptedSortformerModels::Options& config) {
    const auto chunkFrames =
        static_cast<std::size_t>(config.chunkLen + config.chunkLeftContext + config.chunkRightContext);
    return {chunkFrames, static_cast<std::size_t>(config.spkcacheLen + config.fifoLen) + chunkFrames};
}

// Used for the declaration and for the result alike, so the two cannot drift apart when the suffix
// is switched on.
std::string outputName(const ScriptedSortformerModels::Options& options, const std::string& base) {
    return options.outNames ? base + "_out" : base;
}

// Copies at most `count` values from the front as floats, whatever the element type. Callers pass
// the largest size_t to get the whole array.
std::vector<float> arrayValues(const MultiArray& array, std::size_t count) {
    std::vector<float> values(std::min(count, array.count()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(array.number(i));
    }
    return values;
}

// Takes one pending failure and throws, or returns if none is left. The exchange succeeds only if
// the counter still holds the value just read, so two concurrent predictions cannot use up the
// same failure. A lost or spurious exchange reads the counter again.
void consumeScriptedFailure(std::atomic<std::size_t>& failures) {
    for (std::size_t left = failures; left > 0; left = failures) {
        if (failures.compare_exchange_weak(left, left - 1)) {
            throw std::runtime_error("scripted prediction failure");
        }
    }
}

FakeModelBundle streamingDescription(const ScriptedSortformerModels::Options& options,
                                     const std::string& backend) {
    const ScriptedSortformerModels::Options& config = options;
    const StreamingGeometry geometry = streamingGeometry(config);
    const auto float32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;
    FakeModelBundle bundle;
    // The chunk is given in mel frames, so its length is the output frame count times 8: 14 frames
    // take 112 mel rows.
    bundle.backend(backend)
        .input("chunk", float32,
               {1, geometry.chunkFrames * static_cast<std::size_t>(sortformerScriptSubsampling),
                sortformerScriptMels})
        .input("chunk_lengths", i32, {1})
        .input("spkcache", float32, {1, static_cast<std::size_t>(config.spkcacheLen), sortformerScriptDims})
        .input("spkcache_lengths", i32, {1})
        .input("fifo", float32, {1, static_cast<std::size_t>(config.fifoLen), sortformerScriptDims})
        .input("fifo_lengths", i32, {1});
    // Replaces the usual three-dimensional shape with a flat one of the given length, to declare
    // predictions of an unexpected size.
    if (options.predictionValues) {
        bundle.output(outputName(options, "speaker_preds"), float32, {*options.predictionValues});
    } else {
        bundle.output(outputName(options, "speaker_preds"), float32,
                      {1, geometry.totalFrames, sortformerScriptSpeakers});
    }
    bundle.output(outputName(options, "chunk_pre_encoder_lengths"), i32, {1})
        .output(outputName(options, "chunk_pre_encoder_embs"), options.embeddingType,
                {1, geometry.chunkFrames, sortformerScriptDims});
    for (const auto& [key, value] : options.metadata) {
        bundle.creatorMetadata(key, value);
    }
    return bundle;
}

// Adds placeholder model, analytics and weight files around the manifest, so the folder has the
// layout of a compiled bundle. Their contents are arbitrary text.
void writeBundleFiles(const FakeModelBundle& description, const fs::path& location) {
    description.manifest().writeBundle(location);
    writeFile(location / "model.mil", "program(1.0)\n");
    writeFile(location / "analytics" / "coremldata.bin", "analytics");
    writeFile(location / "weights" / "weight.bin", std::string(64, 'w'));
}

} // namespace

// The two counters are atomic because predictions touch them outside the lock. The mutex guards
// the recorded calls and the stream position, while the options and frames are set before
// registration and only read later.
struct ScriptedSortformerModels::Shared {
    Options options;
    SortformerSlotFrames frames;
    std::atomic<std::size_t> calls{0};
    std::atomic<std::size_t> failures{0};
    mutable std::mutex mutex;
    std::vector<Call> recorded;
    // Script frame at which the next chunk's core, the part after the left context, begins.
    std::int64_t nextCoreFrame = 0;
    bool restart = true;

    float probability(std::size_t slot, std::int64_t frame) const {
        return scriptProbability(frames, slot, frame, options.activeProbability, options.silentProbability);
    }
};

namespace {

class ScriptedSortformerBackend : public ModelBackend {
public:
    explicit ScriptedSortformerBackend(std::shared_ptr<ScriptedSortformerModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        // Counted before the scripted failure can throw. A failed call therefore shows up in
        // calls(), but it is not recorded and doesn't move the stream position, so a retry sees
        // the same frames.
        ++shared_->calls;
        consumeScriptedFailure(shared_->failures);
        const auto& options = shared_->options;
        const ScriptedSortformerModels::Options& config = options;
        const StreamingGeometry geometry = streamingGeometry(config);
        const auto spkcache = inputs.multiArray("spkcache");
        const auto fifo = inputs.multiArray("fifo");
        const auto cacheLength = static_cast<std::size_t>(inputs.multiArray("spkcache_lengths")->number(0));
        const auto fifoLength = static_cast<std::size_t>(inputs.multiArray("fifo_lengths")->number(0));
        const auto chunkLength = static_cast<std::int64_t>(inputs.multiArray("chunk_lengths")->number(0));
        if (options.recordsCalls) {
            ScriptedSortformerModels::Call call;
            call.chunkLength = static_cast<std::int32_t>(chunkLength);
            call.spkcacheLength = static_cast<std::int32_t>(cacheLength);
            call.fifoLength = static_cast<std::int32_t>(fifoLength);
            // The chunk is kept whole, padding included, while the cache and fifo are cut to their
            // valid rows.
            call.chunk = arrayValues(*inputs.multiArray("chunk"), static_cast<std::size_t>(-1));
            call.spkcache = arrayValues(*spkcache, cacheLength * sortformerScriptDims);
            call.fifo = arrayValues(*fifo, fifoLength * sortformerScriptDims);
            std::lock_guard guard(shared_->mutex);
            shared_->recorded.push_back(std::move(call));
        }

        // Rounds up, so a partly filled frame counts: 105 mel frames give 14 output frames, 104
        // give 13.
        const std::int64_t validFrames =
            (chunkLength + sortformerScriptSubsampling - 1) / sortformerScriptSubsampling;
        // What is valid beyond the core and the right context must be left context. With a core of
        // 6 and a right context of 7, 14 valid frames leave 1 on the left; 13 or fewer leave none.
        const std::int64_t leftFrames =
            std::max<std::int64_t>(0, validFrames - config.chunkLen - config.chunkRightContext);
        std::int64_t coreFrame = 0;
        {
            std::lock_guard guard(shared_->mutex);
            // An empty cache and fifo mean that a stream is starting, so the position returns to
            // frame 0 even without a call to restartRecording().
            coreFrame = shared_->restart || cacheLength + fifoLength == 0 ? 0 : shared_->nextCoreFrame;
            shared_->restart = false;
            // Only the core advances the stream, since context frames are seen again by
            // neighbouring chunks. With a core of 6 the calls start at frames 0, 6 and 12.
            shared_->nextCoreFrame = coreFrame + config.chunkLen;
        }
        // Script frame of the chunk's first row. With the core at 6 and one left frame this is 5.
        const std::int64_t firstChunkFrame = coreFrame - leftFrames;

        // Rows beyond the cache, fifo and chunk keep probability zero, which can differ from the
        // scripted silent probability.
        std::vector<float> preds(geometry.totalFrames * sortformerScriptSpeakers, 0.0f);
        const auto scoreRow = [&](std::size_t row, std::int64_t frame) {
            for (std::size_t s = 0; s < sortformerScriptSpeakers; ++s) {
                preds[row * sortformerScriptSpeakers + s] = shared_->probability(s, frame);
            }
        };
        // Reads the frame number back from the row's first embedding value, as written further
        // down in an earlier call. Cached rows are thus scored by the frame they came from, even
        // if the caller has reordered or dropped some.
        for (std::size_t r = 0; r < cacheLength && r < geometry.totalFrames; ++r) {
            scoreRow(r, std::llround(spkcache->number(r * sortformerScriptDims)));
        }
        for (std::size_t r = 0; r < fifoLength && cacheLength + r < geometry.totalFrames; ++r) {
            scoreRow(cacheLength + r, std::llround(fifo->number(r * sortformerScriptDims)));
        }
        // The chunk's rows follow directly after the valid cache and fifo rows, not at a fixed
        // offset: with 0 cached and 6 fifo rows the chunk starts at row 6. All chunk rows are
        // scored, including those past the valid frames.
        for (std::size_t j = 0;
             j < geometry.chunkFrames && cacheLength + fifoLength + j < geometry.totalFrames; ++j) {
            scoreRow(cacheLength + fifoLength + j, firstChunkFrame + static_cast<std::int64_t>(j));
        }
        // Cuts the flat scores or pads them with zeros to match the declared length.
        if (options.predictionValues) {
            preds.resize(*options.predictionValues, 0.0f);
        }

        const auto embs =
            MultiArray::make({1, geometry.chunkFrames, sortformerScriptDims}, options.embeddingType);
        for (std::size_t j = 0; j < geometry.chunkFrames; ++j) {
            const auto value = static_cast<float>(firstChunkFrame + static_cast<std::int64_t>(j));
            for (std::size_t d = 0; d < sortformerScriptDims; ++d) {
                const std::size_t at = j * sortformerScriptDims + d;
                // Half precision holds whole numbers exactly only up to 2048. Beyond that,
                // neighbouring frame numbers can merge, and rows fed back may be scored one frame
                // off.
                if (options.embeddingType == MultiArrayDataType::float16) {
                    embs->data<std::uint16_t>()[at] = platform::floatToHalf(value);
                } else {
                    // Any type but float16 is written as float32, so embeddingType has to be one
                    // of these two.
                    embs->data<float>()[at] = value;
                }
            }
        }
        const auto predsArray = options.predictionValues
                                    ? MultiArray::make({preds.size()}, MultiArrayDataType::float32)
                                    : MultiArray::make({1, geometry.totalFrames, sortformerScriptSpeakers},
                                                       MultiArrayDataType::float32);
        std::copy(preds.begin(), preds.end(), predsArray->data<float>());
        const auto lengths = MultiArray::make({1}, MultiArrayDataType::int32);
        // Reports the valid frames, not the chunk's full size, unless the options give another
        // count to hand back.
        lengths->data<std::int32_t>()[0] =
            options.reportedFrames.value_or(static_cast<std::int32_t>(validFrames));

        DictionaryFeatureProvider outputs;
        outputs.set(outputName(options, "speaker_preds"), FeatureValue(predsArray));
        outputs.set(outputName(options, "chunk_pre_encoder_lengths"), FeatureValue(lengths));
        outputs.set(outputName(options, "chunk_pre_encoder_embs"), FeatureValue(embs));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedSortformerModels::Shared> shared_;
};

} // namespace

ScriptedSortformerModels::ScriptedSortformerModels() : ScriptedSortformerModels(Options()) {}

ScriptedSortformerModels::ScriptedSortformerModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    shared_->options = options_;
    // The script must be in place before the back end is registered, and the package can only be
    // written once the back end's name exists.
    shared_->frames = scriptFrames(options_.activity);
    backendName_ =
        registerScriptedBackend<ScriptedSortformerBackend>("scripted-sortformer", "streaming", shared_);
    package_ = streamingDescription(options_, backendName_).writePackage(directory_.path(), "Sortformer");
}

ScriptedSortformerModels::~ScriptedSortformerModels() {
    platform::ModelBackendRegistry::remove(backendName_);
}

// May be called repeatedly for different places. The bundles all run on this object's back end and
// share its script position and counters.
void ScriptedSortformerModels::writeBundle(const fs::path& location) const {
    writeBundleFiles(streamingDescription(options_, backendName_), location);
}

fs::path ScriptedSortformerModels::writeRepository(const fs::path& repositoryFolder,
                                                   const std::string& bundlePath) const {
    const fs::path bundle = repositoryFolder / bundlePath;
    writeBundle(bundle);
    return bundle;
}

// Only the script position is reset, at the next call. The recorded calls, the call count and
// pending failures remain.
void ScriptedSortformerModels::restartRecording() {
    std::lock_guard guard(shared_->mutex);
    shared_->restart = true;
}

// Replaces any failures still pending instead of adding to them. After failNext(2) the next two
// predictions throw and the third succeeds.
void ScriptedSortformerModels::failNext(std::size_t count) {
    shared_->failures = count;
}

std::size_t ScriptedSortformerModels::calls() const {
    return shared_->calls;
}

std::vector<ScriptedSortformerModels::Call> ScriptedSortformerModels::recordedCalls() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->recorded;
}

// The window counter, the mel lengths and the last mel input change with each prediction and are
// guarded by the mutex. The options and frames stay fixed after construction.
struct ScriptedOfflineSortformerModels::Shared {
    Options options;
    SortformerSlotFrames frames;
    mutable std::mutex mutex;
    std::int64_t nextWindow = 0;
    std::vector<std::int32_t> melLengths;
    std::vector<float> lastMel;
};

namespace {

class ScriptedOfflineSortformerBackend : public ModelBackend {
public:
    explicit ScriptedOfflineSortformerBackend(std::shared_ptr<ScriptedOfflineSortformerModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto& options = shared_->options;
        std::int64_t window = 0;
        {
            std::lock_guard guard(shared_->mutex);
            // The window's index comes from the order of the calls and not from the input, so
            // windows must be predicted one after another from the start of the recording.
            window = shared_->nextWindow++;
            shared_->melLengths.push_back(
                static_cast<std::int32_t>(inputs.multiArray("mel_length")->number(0)));
            shared_->lastMel = arrayValues(*inputs.multiArray("mel"), static_cast<std::size_t>(-1));
        }
        // Windows beyond the listed permutations keep the script's slot order.
        std::array<int, 4> permutation{0, 1, 2, 3};
        if (static_cast<std::size_t>(window) < options.windowPermutations.size()) {
            permutation = options.windowPermutations[static_cast<std::size_t>(window)];
        }
        const auto preds = MultiArray::make({1, options.outputFrames, sortformerScriptSpeakers},
                                            MultiArrayDataType::float32);
        float* values = preds->data<float>();
        for (std::size_t i = 0; i < options.outputFrames; ++i) {
            // Windows start one hop apart, so they overlap when the hop is shorter than the
            // output. With a hop of 100, row 5 of window 2 is frame 205.
            const std::int64_t frame = window * options.hopOutputFrames + static_cast<std::int64_t>(i);
            for (std::size_t k = 0; k < sortformerScriptSpeakers; ++k) {
                // Output column k shows script slot permutation[k]. With {1, 0, 2, 3} the first
                // two speakers trade columns in that window, which a caller has to undo when
                // joining windows. Entries must lie between 0 and 3.
                values[i * sortformerScriptSpeakers + k] =
                    scriptProbability(shared_->frames, static_cast<std::size_t>(permutation[k]), frame,
                                      options.activeProbability, options.silentProbability);
            }
        }
        DictionaryFeatureProvider outputs;
        outputs.set("speaker_preds", FeatureValue(preds));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedOfflineSortformerModels::Shared> shared_;
};

FakeModelBundle offlineDescription(const ScriptedOfflineSortformerModels::Options& options,
                                   const std::string& backend) {
    FakeModelBundle bundle;
    bundle.backend(backend)
        .input("mel", MultiArrayDataType::float32, {1, sortformerScriptMels, offlineScriptWindow})
        .input("mel_length", MultiArrayDataType::int32, {1})
        .output("speaker_preds", MultiArrayDataType::float32,
                {1, options.outputFrames, sortformerScriptSpeakers});
    return bundle;
}

} // namespace

ScriptedOfflineSortformerModels::ScriptedOfflineSortformerModels()
    : ScriptedOfflineSortformerModels(Options()) {}

ScriptedOfflineSortformerModels::ScriptedOfflineSortformerModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    // As with the streaming model, state comes first, then the registration, then the bundle that
    // carries the registered name.
    shared_->options = options_;
    shared_->frames = scriptFrames(options_.activity);
    backendName_ =
        registerScriptedBackend<ScriptedOfflineSortformerBackend>("scripted-sortformer", "offline", shared_);
    bundle_ = directory_.path() / "SortformerOffline_v2.1.mlmodelc";
    writeBundle(bundle_);
}

ScriptedOfflineSortformerModels::~ScriptedOfflineSortformerModels() {
    platform::ModelBackendRegistry::remove(backendName_);
}

void ScriptedOfflineSortformerModels::writeBundle(const fs::path& location) const {
    writeBundleFiles(offlineDescription(options_, backendName_), location);
}

// Makes the next prediction window 0 again, so the permutations also apply from the beginning. The
// collected mel lengths and the last mel input are kept.
void ScriptedOfflineSortformerModels::restartRecording() {
    std::lock_guard guard(shared_->mutex);
    shared_->nextWindow = 0;
}

std::vector<std::int32_t> ScriptedOfflineSortformerModels::melLengths() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->melLengths;
}

// Empty until the first prediction, then the complete input of the latest one, padding included.
std::vector<float> ScriptedOfflineSortformerModels::lastMel() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->lastMel;
}

} // namespace tamsel::testing
