/*
 * Simulates a streaming speaker diarizer: a registered back end works out where the new chunk sits
 * among the packed rows and which stretch of audio it covers, then fills in probabilities from
 * scripted speaker activity. The public object prepares the Shared block, registers the back end
 * and writes the bundle and its side files; afterwards both sides communicate through Shared.
 * Unlike the probabilities, the position in the audio is not derivable from the inputs, so it is
 * kept in Shared and advances with each successful call. Two graph layouts are supported, a split
 * one fed with packed rows and a monolithic one fed with mel frames, cache and FIFO.
 */
#include "tests/Support/ScriptedNemotron3Models.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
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

// Eight mel frames make one encoder row, and each encoder row is spread again into eight fine
// rows, so a fine row stands for exactly one mel frame. The frame arithmetic in predict relies on
// the two factors being equal.
constexpr std::size_t nemotronSpeakers = 8;
constexpr std::size_t nemotronDims = 512;
constexpr std::size_t nemotronSub = 8;
constexpr std::size_t nemotronUpsample = 8;
constexpr std::size_t nemotronMels = 128;
constexpr std::size_t projectionRows = 1024;

// Sizes in encoder rows: window is the chunk with its right context, total is the full packed
// sequence of cache, FIFO and window.
struct NemotronGeometry {
    std::size_t window;
    std::size_t total;
};

// With chunkLen 4, chunkRightContext 2, spkcacheLen 10 and fifoLen 6, the window is 6 and the
// total 22.
NemotronGeometry nemotronGeometry(const ScriptedNemotron3Models::Options& options) {
    const auto window = static_cast<std::size_t>(options.chunkLen + options.chunkRightContext);
    return {window, static_cast<std::size_t>(options.spkcacheLen + options.fifoLen) + window};
}

// The floats' bytes in the machine's own order, four each and without a header, so 512 values give
// 2048 bytes.
std::string floatBytes(const std::vector<float>& values) {
    std::string bytes(values.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Writes one value into a dense array of either float type.
void putNemotronValue(MultiArray& array, std::size_t index, float value) {
    // Half floats are stored as their 16-bit patterns. Every other type is written as a 32-bit
    // float, so outputType has to be one of these two.
    if (array.dataType() == MultiArrayDataType::float16) {
        array.data<std::uint16_t>()[index] = platform::floatToHalf(value);
    } else {
        array.data<float>()[index] = value;
    }
}

} // namespace

// The two counters are atomic and need no lock. The mutex guards the recorded inputs and
// nextCoreStart; the options and slotFrames are filled before the back end is registered and only
// read from then on.
struct ScriptedNemotron3Models::Shared {
    Options options;
    std::atomic<std::size_t> calls{0};
    std::atomic<std::size_t> failures{0};
    mutable std::mutex mutex;
    std::vector<std::map<std::string, std::vector<float>>> inputs;
    // Where the next chunk's core starts, in mel frames.
    std::int64_t nextCoreStart = 0;
    // Activity in whole frames.
    std::vector<std::pair<std::int64_t, std::int64_t>> slotFrames[nemotronSpeakers];

    // The intervals are half-open: activity from 0.5 s to 1 s is stored as 50 and 100, so frame 50
    // is active and frame 100 silent. Overlapping intervals of one slot do no harm, as the first
    // match decides.
    float probability(std::size_t slot, std::int64_t frame) const {
        for (const auto& [start, end] : slotFrames[slot]) {
            if (frame >= start && frame < end) {
                return options.activeProbability;
            }
        }
        return options.silentProbability;
    }
};

namespace {

class ScriptedNemotron3Backend : public ModelBackend {
public:
    explicit ScriptedNemotron3Backend(std::shared_ptr<ScriptedNemotron3Models::Shared> shared)
        : shared_(std::move(shared)) {}

    bool acceptsOutputBackings() const override { return shared_->options.acceptsOutputBackings; }

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        // Counted before the scripted failure, so failed calls count too, though they are neither
        // recorded nor move the position in the audio.
        ++shared_->calls;
        // Each failing call takes exactly one failure from the budget. The exchange can miss,
        // spuriously or because another thread was first; the loop then reads the counter again,
        // and stopping at 0 keeps it from wrapping around.
        for (std::size_t left = shared_->failures; left > 0; left = shared_->failures) {
            if (shared_->failures.compare_exchange_weak(left, left - 1)) {
                throw std::runtime_error("scripted prediction failure");
            }
        }
        const auto& options = shared_->options;
        if (options.recordsCalls) {
            record(inputs);
        }
        const NemotronGeometry geometry = nemotronGeometry(options);

        // The row where the new chunk begins; the rows before it are history.
        std::size_t chunkRowStart = 0;
        if (options.splitGraph) {
            const auto mask = inputs.multiArray("output_mask");
            // The split graph gets no lengths, so the filled rows are counted from the mask and
            // the chunk is taken to be the last window of them: 14 filled rows and a window of 6
            // start it at row 8. The min stops the unsigned subtraction at 0 when fewer rows than
            // a window are filled.
            std::size_t filled = 0;
            for (std::size_t i = 0; i < mask->count(); ++i) {
                filled += mask->number(i) > 0.5 ? 1 : 0;
            }
            chunkRowStart = filled - std::min(geometry.window, filled);
        } else {
            // Here the cache and FIFO lengths are inputs, and the chunk follows directly after
            // both.
            chunkRowStart = static_cast<std::size_t>(inputs.multiArray("spkcache_lengths")->number(0) +
                                                     inputs.multiArray("fifo_lengths")->number(0));
        }
        std::int64_t coreStart = 0;
        {
            std::lock_guard guard(shared_->mutex);
            // A chunk without history begins a new stream at mel frame 0. Later ones move on by
            // chunkLen alone, since the right context is seen again in the next window: with
            // chunkLen 6 the starts are 0, 48, 96. Reading and advancing under one lock keeps
            // overlapping calls from taking the same continuation.
            coreStart = chunkRowStart == 0 ? 0 : shared_->nextCoreStart;
            shared_->nextCoreStart = coreStart + options.chunkLen * static_cast<std::int64_t>(nemotronSub);
        }

        // The outputs are kept from call to call, as a compiled model keeps its output buffers.
        const auto type = options.outputType;
        const auto preds = reused(preds_, {1, geometry.total, nemotronSpeakers}, type);
        const auto hires = reused(hires_, {1, geometry.total * nemotronUpsample, nemotronSpeakers}, type);
        // Only the chunk's rows are filled; history rows stay 0, and the second condition stops at
        // the end of the array. Each row samples just the first of its eight mel frames, so
        // activity beginning at frame 3 first appears in the row for frame 8.
        for (std::size_t j = 0; j < geometry.window && chunkRowStart + j < geometry.total; ++j) {
            const std::int64_t frame = coreStart + static_cast<std::int64_t>(j * nemotronSub);
            for (std::size_t s = 0; s < nemotronSpeakers; ++s) {
                putNemotronValue(*preds, (chunkRowStart + j) * nemotronSpeakers + s,
                                 shared_->probability(s, frame));
            }
        }
        // The same stretch at one row per mel frame, so here activity shows from its exact first
        // frame.
        const std::size_t hiresStart = chunkRowStart * nemotronUpsample;
        for (std::size_t j = 0; j < geometry.window * nemotronUpsample && hiresStart + j < hires->shape()[1];
             ++j) {
            const std::int64_t frame = coreStart + static_cast<std::int64_t>(j);
            for (std::size_t s = 0; s < nemotronSpeakers; ++s) {
                putNemotronValue(*hires, (hiresStart + j) * nemotronSpeakers + s,
                                 shared_->probability(s, frame));
            }
        }
        DictionaryFeatureProvider outputs;
        outputs.set("speaker_preds", FeatureValue(preds));
        outputs.set("speaker_preds_10ms", FeatureValue(hires));
        if (!options.splitGraph) {
            const auto embs = reused(embs_, {1, geometry.window, nemotronDims}, type);
            for (std::size_t j = 0; j < geometry.window; ++j) {
                // Each embedding holds its own encoder frame number in all 512 values, so a test
                // can tell which frame a cached row came from: with coreStart 48, row 2 holds 48 /
                // 8 + 2 = 8. The division is exact because coreStart moves in multiples of 8.
                const auto encoderFrame =
                    static_cast<float>(coreStart / static_cast<std::int64_t>(nemotronSub)) +
                    static_cast<float>(j);
                for (std::size_t d = 0; d < nemotronDims; ++d) {
                    putNemotronValue(*embs, j * nemotronDims + d, encoderFrame);
                }
            }
            outputs.set("chunk_pre_encode_embs", FeatureValue(embs));
        }
        return outputs;
    }

private:
    // The kept array, cleared, made on first use.
    static std::shared_ptr<MultiArray> reused(std::shared_ptr<MultiArray>& kept,
                                              std::vector<std::size_t> shape, MultiArrayDataType type) {
        // Shape and type matter only on the first call; they come from options that stay fixed, so
        // the kept array still fits. Clearing it matters because predict writes only the chunk's
        // rows, and older scores would otherwise remain in the others.
        if (!kept) {
            kept = MultiArray::make(std::move(shape), type);
        } else {
            std::fill(kept->bytes().begin(), kept->bytes().end(), std::byte{0});
        }
        return kept;
    }

    // Converts every input to float, the integer lengths included, and takes the lock only to
    // append the finished map. Each input has to be an array.
    void record(const DictionaryFeatureProvider& inputs) {
        std::map<std::string, std::vector<float>> call;
        for (const auto& [name, value] : inputs.dictionary()) {
            const MultiArray& array = *value.multiArrayValue();
            std::vector<float> values(array.count());
            for (std::size_t i = 0; i < values.size(); ++i) {
                values[i] = static_cast<float>(array.number(i));
            }
            call.emplace(name, std::move(values));
        }
        std::lock_guard guard(shared_->mutex);
        shared_->inputs.push_back(std::move(call));
    }

    // The arrays below belong to one back end object, while the Shared block is common to all of
    // them.
    std::shared_ptr<ScriptedNemotron3Models::Shared> shared_;
    std::shared_ptr<MultiArray> preds_;
    std::shared_ptr<MultiArray> hires_;
    std::shared_ptr<MultiArray> embs_;
};

// The one description behind both the compiled bundle and the package, so the two declare the same
// interface. The split graph starts from rows that are already embedded, so it has no mel input
// and no "chunk_pre_encode_embs" output.
FakeModelBundle nemotron3Description(const ScriptedNemotron3Models::Options& options,
                                     const std::string& backend) {
    const NemotronGeometry geometry = nemotronGeometry(options);
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;
    FakeModelBundle bundle;
    bundle.backend(backend);
    if (options.splitGraph) {
        bundle.input("packed", f32, {1, geometry.total, nemotronDims})
            .input("attn_bias", f32, {1, 1, 1, geometry.total})
            .input("output_mask", f32, {1, geometry.total, 1});
    } else {
        bundle.input("chunk", f32, {1, geometry.window * nemotronSub, nemotronMels})
            .input("chunk_lengths", i32, {1})
            .input("spkcache", f32, {1, static_cast<std::size_t>(options.spkcacheLen), nemotronDims})
            .input("spkcache_lengths", i32, {1})
            .input("fifo", f32, {1, static_cast<std::size_t>(options.fifoLen), nemotronDims})
            .input("fifo_lengths", i32, {1})
            .output("chunk_pre_encode_embs", options.outputType, {1, geometry.window, nemotronDims});
    }
    bundle.output("speaker_preds", options.outputType, {1, geometry.total, nemotronSpeakers})
        .output("speaker_preds_10ms", options.outputType,
                {1, geometry.total * nemotronUpsample, nemotronSpeakers});
    return bundle;
}

} // namespace

ScriptedNemotron3Models::ScriptedNemotron3Models() : ScriptedNemotron3Models(Options()) {}

// Shared is completed first, then the back end registered, then the files written, since the
// description needs the registered name.
ScriptedNemotron3Models::ScriptedNemotron3Models(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    shared_->options = options_;
    for (const Activity& activity : options_.activity) {
        // Slots wrap modulo 8, so slot 9 becomes 1. Seconds turn into 10 ms frames, 1.25 s into
        // 125, and rounding rather than truncating keeps a product just below a whole number from
        // losing a frame.
        shared_->slotFrames[static_cast<std::size_t>(activity.slot) % nemotronSpeakers].emplace_back(
            std::llround(activity.startSeconds * 100), std::llround(activity.endSeconds * 100));
    }
    backendName_ =
        registerScriptedBackend<ScriptedNemotron3Backend>("scripted-nemotron3", "diarizer", shared_);
    writeBundle(folder() / options_.modelFileName);
    writeSideFiles(folder());
}

ScriptedNemotron3Models::~ScriptedNemotron3Models() {
    platform::ModelBackendRegistry::remove(backendName_);
}

// Lays the other files of a compiled model folder beside the description, with short filler
// contents.
void ScriptedNemotron3Models::writeBundle(const fs::path& location) const {
    nemotron3Description(options_, backendName_).manifest().writeBundle(location);
    writeFile(location / "model.mil", "program(1.0)\n");
    writeFile(location / "analytics" / "coremldata.bin", "analytics");
    writeFile(location / "weights" / "weight.bin", std::string(64, 'w'));
}

// Writes the description alone, so the folder has to be created first.
void ScriptedNemotron3Models::writePackage(const fs::path& location) const {
    fs::create_directories(location);
    nemotron3Description(options_, backendName_)
        .manifest()
        .writeDescriptionFile(location / platform::ModelManifest::descriptionFileName);
}

// The silence embedding is one value repeated 512 times. The projection is written only for the
// split graph, whose caller embeds the mel frames itself.
void ScriptedNemotron3Models::writeSideFiles(const fs::path& folder) const {
    writeFile(folder / "learnable_sil_emb.bin", floatBytes(std::vector<float>(nemotronDims, silenceValue)));
    if (options_.splitGraph) {
        writeFile(folder / "pre_encode_proj_t.bin", floatBytes(projection()));
    }
}

// The bundle goes into the subfolder of its graph layout, while the side files stay at the
// repository's root. Returns the bundle's path for loading.
fs::path ScriptedNemotron3Models::writeRepository(const fs::path& repositoryFolder) const {
    const fs::path bundle =
        repositoryFolder / (options_.splitGraph ? "split" : "monolithic/v2") / options_.modelFileName;
    writeBundle(bundle);
    writeSideFiles(repositoryFolder);
    return bundle;
}

std::vector<float> ScriptedNemotron3Models::projection() {
    // The identity on the first 512 of each row's 1024 mel values: a projected row is its first four
    // mel frames.
    std::vector<float> values(projectionRows * nemotronDims, 0.0f);
    // Rows are 512 wide, so the ones sit at d * 512 + d. Rows 512 to 1023 stay 0, which drops the
    // last four of the eight mel frames.
    for (std::size_t d = 0; d < nemotronDims; ++d) {
        values[d * nemotronDims + d] = 1.0f;
    }
    return values;
}

// Replaces whatever is left of an earlier count instead of adding to it, so 0 cancels pending
// failures.
void ScriptedNemotron3Models::failNext(std::size_t count) {
    shared_->failures = count;
}

std::size_t ScriptedNemotron3Models::calls() const {
    return shared_->calls;
}

// Holds entries only when recordsCalls is set, and none for failed calls, so its size can be
// smaller than calls().
std::vector<std::map<std::string, std::vector<float>>> ScriptedNemotron3Models::inputs() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->inputs;
}

} // namespace tamsel::testing
