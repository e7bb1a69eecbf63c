/*
 * Runs the speaking loop behind a session. Texts enter through textContinuation_, and one
 * background task takes them off textStream_, trims and chunks them, and sends each chunk down the
 * path held in the configuration's variant. Both paths hand samples to the same sink, which labels
 * them and yields them to frames_. rng_ and configuration_.mimiState are used by the loop without
 * a lock, which works because a single task generates all chunks in order; taskMutex_ guards only
 * generationTask_.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsSession.h"

#include <algorithm>
#include <cctype>
#include <thread>
#include <utility>
#include <vector>

#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerChunking.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerEmbedding.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerText.h"

namespace sonqua {

namespace synthesizer = PocketTtsSynthesizer;

namespace {

// Whitespace and newlines off both ends.
std::string trimmed(const std::string& text) {
    // The parameter is unsigned char because std::isspace is undefined for negative values, which
    // the bytes of non-ASCII text can have where char is signed.
    const auto isSpace = [](unsigned char character) { return std::isspace(character) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    // base() turns the reverse hit into the position just past the last non-space. For "  hi \n"
    // first is 2 and last is 4, giving "hi"; for blank text first is the end and last the
    // beginning, so the comparison below yields an empty string.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace

// Delegates so that each stream pair arrives as a parameter whose two halves can be moved into
// separate members.
PocketTtsSession::PocketTtsSession(Configuration configuration)
    : PocketTtsSession(std::move(configuration), platform::AsyncStream<std::string>::makeStream(),
                       synthesizer::AudioFrameStream::makeStream()) {}

// rng_ reads the seed from configuration_, as the parameter has been moved from by then; this
// relies on configuration_ being declared before rng_.
PocketTtsSession::PocketTtsSession(Configuration configuration, TextQueue text, FrameQueue frames)
    : logger_("PocketTtsSession"), configuration_(std::move(configuration)), rng_(configuration_.seed),
      textStream_(std::move(text.first)), textContinuation_(std::move(text.second)),
      frames_(std::move(frames.first)), frameContinuation_(std::move(frames.second)) {}

PocketTtsSession::~PocketTtsSession() = default;

// Launching is separate from construction because shared_from_this throws until a shared_ptr owns
// the object.
std::shared_ptr<PocketTtsSession> PocketTtsSession::start(Configuration configuration) {
    std::shared_ptr<PocketTtsSession> session(new PocketTtsSession(std::move(configuration)));
    session->launch();
    return session;
}

void PocketTtsSession::launch() {
    const std::scoped_lock lock(taskMutex_);
    // A second call leaves the running task alone, so there is never more than one loop reading
    // the queue.
    if (generationTask_) {
        return;
    }
    // The termination handler is stored with a member of the session, so a strong pointer there
    // would make the session own itself. With the weak one, a session that is already gone needs
    // no cancelling.
    std::weak_ptr<PocketTtsSession> weak = weak_from_this();
    // The loop holds the session from the start until it returns, so that a session whose creator keeps
    // only its frames still speaks what was queued.
    generationTask_ = platform::Task::start([session = shared_from_this()](std::stop_token stop) mutable {
        // The session owns the task and the task's closure owns the session; the reset after the
        // loop breaks that cycle.
        session->generateLoop(std::move(stop));
        session.reset();
    });
    // Whatever ends the frames, the session stops; cancel may wait, so it runs on a thread of its own.
    frameContinuation_.onTermination([weak](platform::TerminationReason) {
        std::thread([weak] {
            if (const std::shared_ptr<PocketTtsSession> session = weak.lock()) {
                session->cancel();
            }
        }).detach();
    });
}

void PocketTtsSession::enqueue(std::string text) {
    textContinuation_.yield(std::move(text));
}

void PocketTtsSession::finish() {
    textContinuation_.finish();
}

void PocketTtsSession::cancel() {
    // The task pointer is copied under the lock and waited for outside it, so taskMutex_ is not
    // held while the loop winds down.
    std::shared_ptr<platform::Task> task;
    {
        const std::scoped_lock lock(taskMutex_);
        task = generationTask_;
    }
    if (task) {
        // Stop is requested before the queue is closed, so a loop woken by the closing already
        // sees the request and does not go on to the texts still queued.
        task->cancel();
    }
    textContinuation_.finish();
    // The loop's own thread must skip the wait, since it would be waiting for itself to end.
    if (task && !task->isCurrent()) {
        task->wait();
    }
}

void PocketTtsSession::generateLoop(std::stop_token stop) {
    int utteranceIndex = 0;
    while (true) {
        std::optional<std::string> received = textStream_.next(stop);
        // The second test drops a text that was received just as the stop request came in.
        if (!received || stop.stop_requested()) {
            break;
        }
        const std::string text = trimmed(*received);
        if (text.empty()) {
            // Skipping here leaves utteranceIndex unchanged: "Hi", "  ", "Bye" become utterances 0
            // and 1.
            continue;
        }
        // The preferred size is capped by the session's hard limit, which depends on the voice and
        // can be the smaller of the two.
        const std::vector<synthesizer::TextChunk> chunks = synthesizer::chunkTextWithMetadata(
            text, configuration_.constants->tokenizer, configuration_.maxTokensPerChunk,
            std::min(configuration_.maxTokensPerChunk, PocketTtsConstants::preferredTokensPerChunk),
            configuration_.voiceCachePosition, configuration_.language);
        const auto chunkCount = static_cast<int>(chunks.size());
        logger_.info("Session enqueued '<private>', " + std::to_string(chunkCount) + " chunk(s)");
        for (int index = 0; index < chunkCount && !stop.stop_requested(); ++index) {
            try {
                generateChunk(chunks[static_cast<std::size_t>(index)].text,
                              chunks[static_cast<std::size_t>(index)].isMidSentence, index, chunkCount,
                              utteranceIndex, stop);
            } catch (...) {
                // The first failing chunk ends the loop as well as the frames, so later chunks and
                // queued texts are not spoken.
                frameContinuation_.finish(std::current_exception());
                return;
            }
        }
        ++utteranceIndex;
    }
    frameContinuation_.finish();
}

void PocketTtsSession::generateChunk(const std::string& text, bool isMidSentence, int chunkIndex,
                                     int chunkCount, int utteranceIndex, std::stop_token stop) {
    // The sink refers to this call's parameters by reference, so it must not be kept or called
    // after generateChunk returns.
    const PocketTtsKvPipeline::FrameSink deliver = [&](std::vector<float> samples, int step) {
        frameContinuation_.yield(
            synthesizer::AudioFrame{std::move(samples), step, chunkIndex, chunkCount, utteranceIndex});
    };
    if (auto* statePath = std::get_if<PocketTtsStateChunkGenerator>(&configuration_.path)) {
        const PocketTtsStateChunkGenerator::Context context{
            *configuration_.constants, configuration_.temperature, rng_,   configuration_.mimiState,
            *configuration_.mimiModel, configuration_.mimiKeys,    logger_};
        statePath->generate(text, isMidSentence, chunkIndex, context, stop, deliver);
        return;
    }
    // The variant has two alternatives and the other was ruled out above, so this get finds a
    // KvPath.
    generateKvChunk(std::get<KvPath>(configuration_.path), text, isMidSentence, chunkIndex, deliver, stop);
}

void PocketTtsSession::generateKvChunk(const KvPath& path, const std::string& text, bool isMidSentence,
                                       int chunkIndex, const PocketTtsKvPipeline::FrameSink& deliver,
                                       std::stop_token stop) {
    const PocketTtsKvPipeline& pipeline = path.pipeline;
    const auto [normalized, framesAfterEos] =
        synthesizer::normalizeText(text, isMidSentence, configuration_.language);
    const std::string label = std::to_string(chunkIndex);
    logger_.info("Session chunk " + label + ": '<private>'");
    const std::vector<int> tokens = pipeline.constants->tokenizer.encode(normalized);
    const std::vector<std::vector<float>> embeddings = synthesizer::embedTokens(tokens, *pipeline.constants);

    // The text is conditioned on top of the voice alone, never on earlier text.
    synthesizer::KVCacheState state = synthesizer::cloneKVCacheState(path.voiceKVSnapshot);
    // Without tokens the cache stays at the voice alone, and frame generation still runs.
    if (!tokens.empty()) {
        if (pipeline.useCondPrefill && pipeline.condPrefillLayerKeys) {
            // The batch model takes all rows end to end in token order: 3 tokens give 3 *
            // embeddingDim floats, with the token count passed alongside.
            std::vector<float> flat;
            flat.reserve(embeddings.size() * PocketTtsConstants::embeddingDim);
            for (const std::vector<float>& row : embeddings) {
                flat.insert(flat.end(), row.begin(), row.end());
            }
            synthesizer::runCondPrefill(flat, static_cast<int>(tokens.size()), state,
                                        *pipeline.condPrefillModel, *pipeline.condPrefillLayerKeys);
        } else {
            // Without the batch model, each token costs one model call, and every call advances
            // the same state, so the rows must go in token order.
            for (const std::vector<float>& row : embeddings) {
                synthesizer::runCondStep(row, 0, state, *pipeline.condModel, pipeline.condLayerKeys);
            }
        }
    }
    // Built only after conditioning, because the cache position must already include both the
    // voice and this chunk's text.
    PocketTtsChunkBudget budget(synthesizer::kvCachePosition(state), synthesizer::estimateMaxFrames(text),
                                framesAfterEos);
    pipeline.generateFrames(
        state, budget, configuration_.bosEmb, configuration_.temperature, configuration_.mimiState, rng_,
        stop,
        [&](int step) { logger_.info("Session chunk " + label + " EOS at step " + std::to_string(step)); },
        deliver);
}

} // namespace sonqua
