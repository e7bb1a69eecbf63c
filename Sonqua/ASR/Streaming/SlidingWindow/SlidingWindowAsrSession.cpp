/*
 * Keeps at most one registered sliding-window stream and one registered engine per audio source,
 * in two registries that share a creation routine. createStream and createEngine hand createOnce a
 * callback that builds the recognizer; the first caller runs it, and later ones wait for its
 * outcome or get the registered object. Streams draw on one model set, loaded by the first that
 * needs it, while engines load their own. mutex_ guards the registries and the model set and is
 * released before slow work; loadMutex_ spans a whole load and is taken before mutex_.
 */
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowAsrSession.h"

#include <cctype>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "Sonqua/ASR/Models/AsrModelsLoader.h"

namespace sonqua {

SlidingWindowAsrSession::SlidingWindowAsrSession() {
    logger_.info("Created new SlidingWindowAsrSession");
}

void SlidingWindowAsrSession::loadModels() {
    std::lock_guard loading(loadMutex_);
    {
        // A caller that waited on loadMutex_ while another one loaded finds the models here and
        // returns, so the load is not repeated.
        std::lock_guard lock(mutex_);
        if (loadedModels_) {
            logger_.info("Models already loaded, skipping initialization");
            return;
        }
    }
    logger_.info("Loading ASR models for session...");
    const std::filesystem::path folder =
        AsrModelsLoader::download(std::nullopt, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8);
    AsrModels models =
        AsrModelsLoader::load(folder, std::nullopt, AsrModelVersion::v3, ParakeetEncoderPrecision::int8);
    {
        // Stored only once complete: if the download or the load throws, loadedModels_ stays empty
        // and the next call tries again.
        std::lock_guard lock(mutex_);
        loadedModels_ = std::move(models);
    }
    logger_.info("ASR models loaded successfully");
}

// Looks for a finished entry, then for a creation in progress, and only then runs `create` on the
// calling thread. The promise carries the outcome, object or exception, to callers that arrive
// meanwhile.
template <class T, class Create>
std::shared_ptr<T> SlidingWindowAsrSession::createOnce(Registry<T>& registry, AudioSource source,
                                                       std::string_view noun, Create create) {
    const std::string_view name = audioSourceName(source);
    std::promise<std::shared_ptr<T>> promise;
    {
        std::unique_lock lock(mutex_);
        if (const auto existing = registry.entries.find(source); existing != registry.entries.end()) {
            const std::string capitalized =
                static_cast<char>(std::toupper(noun.front())) + std::string(noun.substr(1));
            logger_.warning(fmt::format("{} already exists for source: {}. Returning existing {}.",
                                        capitalized, name, noun));
            return existing->second;
        }
        if (const auto pending = registry.pending.find(source); pending != registry.pending.end()) {
            // Copied, because the creator erases the pending entry, possibly before this caller
            // gets to wait.
            const std::shared_future<std::shared_ptr<T>> result = pending->second;
            // The creator needs mutex_ to register its result, so waiting with it held would
            // deadlock.
            lock.unlock();
            logger_.debug(fmt::format("Waiting for the {} being created for source: {}", noun, name));
            return result.get();
        }
        // Done under the same lock as the two lookups, so two callers cannot both find nothing and
        // both create.
        registry.pending.emplace(source, promise.get_future().share());
    }
    try {
        std::shared_ptr<T> created = create();
        {
            // The entry is added and the pending mark erased in one locked step; between two
            // separate steps a caller could find neither and start a second creation.
            std::lock_guard lock(mutex_);
            registry.entries[source] = created;
            registry.pending.erase(source);
        }
        promise.set_value(created);
        return created;
    } catch (...) {
        {
            // Erased before the waiters get the error, so a call made after the failure starts a
            // new attempt instead of meeting the failed future.
            std::lock_guard lock(mutex_);
            registry.pending.erase(source);
        }
        promise.set_exception(std::current_exception());
        throw;
    }
}

std::shared_ptr<SlidingWindowAsrManager>
SlidingWindowAsrSession::createStream(AudioSource source, SlidingWindowAsrConfig config) {
    return createOnce(streams_, source, "stream", [&] {
        std::optional<AsrModels> models;
        {
            std::lock_guard lock(mutex_);
            models = loadedModels_;
        }
        // Runs without mutex_, which loadModels locks itself and which is not recursive.
        if (!models) {
            loadModels();
            std::lock_guard lock(mutex_);
            models = loadedModels_;
        }
        // A cleanup that runs between the load and the copy above leaves no models to copy.
        if (!models) {
            throw SlidingWindowAsrError::modelsNotLoaded();
        }
        logger_.info(fmt::format("Creating new stream for source: {}", audioSourceName(source)));
        auto manager = std::make_shared<SlidingWindowAsrManager>(config);
        manager->loadModels(*models);
        manager->startStreaming(source);
        return manager;
    });
}

std::shared_ptr<SlidingWindowAsrManager> SlidingWindowAsrSession::getStream(AudioSource source) const {
    std::lock_guard lock(mutex_);
    const auto found = streams_.entries.find(source);
    // A source whose stream is still being created also yields null, as `entries` holds only
    // finished ones.
    return found == streams_.entries.end() ? nullptr : found->second;
}

void SlidingWindowAsrSession::removeStream(AudioSource source) {
    std::lock_guard lock(mutex_);
    if (streams_.entries.erase(source) > 0) {
        logger_.info(fmt::format("Removed stream for source: {}", audioSourceName(source)));
    }
}

SlidingWindowAsrSession::Streams SlidingWindowAsrSession::activeStreams() const {
    std::lock_guard lock(mutex_);
    // A copy of the map: later changes to the registry do not show in it, and its shared pointers
    // keep the streams alive.
    return streams_.entries;
}

std::shared_ptr<StreamingAsrManager> SlidingWindowAsrSession::createEngine(StreamingModelVariant variant,
                                                                           AudioSource source) {
    return createOnce(engines_, source, "engine", [&] {
        logger_.info(
            fmt::format("Creating {} engine for source: {}", variant.displayName(), audioSourceName(source)));
        std::shared_ptr<StreamingAsrManager> engine = variant.createManager(std::nullopt);
        // Loaded before createOnce registers it, so getEngine cannot hand out an engine whose load
        // is unfinished.
        engine->loadModels();
        return engine;
    });
}

std::shared_ptr<StreamingAsrManager> SlidingWindowAsrSession::getEngine(AudioSource source) const {
    std::lock_guard lock(mutex_);
    const auto found = engines_.entries.find(source);
    return found == engines_.entries.end() ? nullptr : found->second;
}

void SlidingWindowAsrSession::removeEngine(AudioSource source) {
    std::lock_guard lock(mutex_);
    if (engines_.entries.erase(source) > 0) {
        logger_.info(fmt::format("Removed engine for source: {}", audioSourceName(source)));
    }
}

void SlidingWindowAsrSession::cleanup() {
    logger_.info("Cleaning up SlidingWindowAsrSession...");
    Streams streams;
    std::map<AudioSource, std::shared_ptr<StreamingAsrManager>> engines;
    {
        // The registries are emptied under the lock, but cancelling and resetting follow after it,
        // so a slow recognizer does not block other users of the session.
        std::lock_guard lock(mutex_);
        streams = std::exchange(streams_.entries, {});
        engines = std::exchange(engines_.entries, {});
        loadedModels_.reset();
    }
    for (const auto& [source, stream] : streams) {
        stream->cancel();
        logger_.info(fmt::format("Cancelled stream for source: {}", audioSourceName(source)));
    }
    for (const auto& [source, engine] : engines) {
        try {
            engine->reset();
        } catch (const std::exception&) {
            // Cleaning up goes on regardless.
        }
        logger_.info(fmt::format("Reset engine for source: {}", audioSourceName(source)));
    }
    logger_.info("SlidingWindowAsrSession cleanup complete");
}

} // namespace sonqua
