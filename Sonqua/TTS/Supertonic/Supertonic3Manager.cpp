/*
 * Keeps a model store and the synthesizer built on it as one pair, and runs texts through that
 * pair chunk by chunk. initialize() builds both without the lock and publishes them together;
 * synthesize() copies both pointers under the lock and works on the copies; cleanup() takes the
 * pair out and unloads the store. The synthesizer pointer alone decides whether the manager counts
 * as ready.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3Manager.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Constants.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"
#include "Sonqua/TTS/Supertonic/Supertonic3ModelStore.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Synthesizer.h"
#include "Sonqua/TTS/Supertonic/Supertonic3TextChunker.h"

namespace sonqua {

namespace {

// Far above the real indexer (one id per code point of the Basic Multilingual Plane, under 1 MB); a
// bigger file is not read into memory.
constexpr std::size_t maxIndexerFileBytes = std::size_t{16} << 20;

// A read or parse error ends as the one indexer error carrying the cause's text. JSON that parses
// but is not an array of numbers throws in get() and takes the same path.
std::vector<std::int64_t> readIndexer(const std::filesystem::path& file) {
    try {
        return nlohmann::json::parse(platform::readFile(file, maxIndexerFileBytes))
            .get<std::vector<std::int64_t>>();
    } catch (const std::exception& error) {
        throw Supertonic3Error::unicodeIndexerLoadFailedError(Supertonic3Error::textualForm(error));
    }
}

} // namespace

Supertonic3Manager::Supertonic3Manager(std::optional<std::filesystem::path> directory,
                                       platform::ComputeUnits computeUnits,
                                       Supertonic3VectorEstimator vectorEstimator)
    : logger_("Supertonic3Manager"), directory_(std::move(directory)), computeUnits_(computeUnits),
      vectorEstimatorOption_(vectorEstimator) {}

Supertonic3Manager::~Supertonic3Manager() = default;

std::unique_ptr<Supertonic3Manager>
Supertonic3Manager::downloadAndCreate(std::optional<std::filesystem::path> cacheDirectory,
                                      platform::ComputeUnits computeUnits,
                                      Supertonic3VectorEstimator vectorEstimator) {
    auto manager =
        std::make_unique<Supertonic3Manager>(std::move(cacheDirectory), computeUnits, vectorEstimator);
    // The constructor only stores its arguments, so loading happens here. If it throws, the
    // unique_ptr destroys the manager and the caller receives none.
    manager->initialize();
    return manager;
}

void Supertonic3Manager::initialize() {
    // This test and the commit below lock separately, so two overlapping first calls may each
    // build a pair; the later commit is the one that stays.
    if (isAvailable()) {
        return;
    }
    auto store = std::make_shared<Supertonic3ModelStore>(directory_, computeUnits_, vectorEstimatorOption_);
    // Has to come before unicodeIndexerURL(), which throws notInitialized until a load has
    // recorded the model folder.
    store->loadIfNeeded();
    const std::filesystem::path indexerFile = store->unicodeIndexerURL();
    auto synthesizer = std::make_shared<const Supertonic3Synthesizer>(
        store, Supertonic3UnicodeProcessor(readIndexer(indexerFile)));
    {
        // Everything that can fail on a file or a model is done by now, so an error above leaves
        // both members as they were, and no reader sees a store without its synthesizer.
        std::lock_guard lock(mutex_);
        store_ = std::move(store);
        synthesizer_ = std::move(synthesizer);
    }
    logger_.info("Supertonic-3 ready (compute units: " + std::string(computeUnits_.name()) + ")");
}

bool Supertonic3Manager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return synthesizer_ != nullptr;
}

std::shared_ptr<Supertonic3ModelStore> Supertonic3Manager::store() const {
    std::lock_guard lock(mutex_);
    return store_;
}

std::int64_t Supertonic3Manager::maxChunkLength(std::string_view language) {
    return Supertonic3Constants::isCJKLanguage(language) ? Supertonic3Constants::maxChunkLengthCJK
                                                         : Supertonic3Constants::maxChunkLengthLatin;
}

Supertonic3Manager::Result Supertonic3Manager::synthesize(std::string_view text, const std::string& language,
                                                          const Supertonic3VoiceStyle& style, int totalSteps,
                                                          float speed, float silenceDuration) const {
    if (!std::isfinite(silenceDuration)) {
        throw std::invalid_argument("Supertonic3 needs a finite silence between chunks");
    }
    std::shared_ptr<const Supertonic3Synthesizer> synthesizer;
    std::shared_ptr<Supertonic3ModelStore> store;
    {
        // The copied pointers keep both objects alive until this call returns, even if cleanup()
        // empties the members meanwhile.
        std::lock_guard lock(mutex_);
        synthesizer = synthesizer_;
        store = store_;
    }
    if (!synthesizer) {
        throw Supertonic3Error::notInitializedError();
    }
    // Reached only on a ready manager, so an empty text given to one that is not ready reports
    // notInitialized, not emptyText.
    const std::vector<std::string> chunks = Supertonic3TextChunker::chunk(text, maxChunkLength(language));
    if (chunks.empty()) {
        throw Supertonic3Error::emptyTextError();
    }
    // A finite duration can still overflow to infinity in this product. The negated comparison
    // below refuses that, and would refuse a NaN too.
    const float silenceSamples = silenceDuration * static_cast<float>(store->config().ae.sampleRate);
    // A negative silence inserts nothing; one past any buffer is refused like an unusable length.
    if (!(silenceSamples < 2147483648.0f)) {
        throw std::invalid_argument("Supertonic3 silence between chunks is too long");
    }
    // The fraction is cut off: at a rate of 24000, 0.5 s gives 12000 zeros. Values below one
    // sample, negative ones included, become 0 before the cast, because converting a float of -1
    // or less to an unsigned type is undefined.
    const std::size_t silence = silenceSamples >= 1 ? static_cast<std::size_t>(silenceSamples) : 0;

    Result result;
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        // An error in one chunk leaves the function, and the audio of the chunks before it is
        // discarded.
        Supertonic3Synthesizer::Result piece =
            synthesizer->infer(chunks[index], language, style, totalSteps, speed);
        // The first piece is moved in without a silence before it, so n chunks get n - 1 silences
        // and a single chunk gets none.
        if (index == 0) {
            result.samples = std::move(piece.samples);
            result.duration = piece.duration;
            continue;
        }
        result.samples.insert(result.samples.end(), silence, 0.0f);
        result.samples.insert(result.samples.end(), piece.samples.begin(), piece.samples.end());
        // Two chunks of 2.0 s and 1.5 s with a silence of 0.5 s add up to 4.0 s.
        result.duration += piece.duration + silenceDuration;
    }
    return result;
}

void Supertonic3Manager::cleanup() {
    std::shared_ptr<Supertonic3ModelStore> store;
    {
        std::lock_guard lock(mutex_);
        // Taking the pointer out under the lock lets unload() run after the lock is released.
        // Dropping the reference would not be enough to free the models, since a running
        // synthesize() may hold the same store; unload() empties that shared store itself.
        store = std::move(store_);
        store_.reset();
        synthesizer_.reset();
    }
    if (store) {
        store->unload();
    }
}

} // namespace sonqua
