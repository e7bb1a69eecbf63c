/*
 * Turns audio samples into text with word times, one recognition at a time, for callers that block
 * until theirs is done. transcribe() queues a request, starts the worker if none runs, and waits
 * on the request's result. The worker, runWorker(), takes requests from the two queues, calls
 * infer() and hands the outcome back through the request. Background requests are admitted up to a
 * limit, beyond which their callers wait for room; interactive ones are queued at once. The
 * state's mutex guards queues, counter and flags, and is released while a recognition runs.
 */
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "Core/Dictation/Engine/Internal/SpeechEngineState.h"
#include "Core/Dictation/Engine/SpeechEngine.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Manager/AsrTranscription.h"
#include "Sonqua/Shared/Recognition/WordTiming.h"

namespace tamsel {
namespace {

// Shorter audio is padded with silence up to 0.3 s before it is recognized.
constexpr std::size_t shortestRecognizedSamples = 4800;

// Seconds to whole milliseconds, halves away from zero, never past the caller's audio.
std::int64_t recognizedMilliseconds(double seconds, std::int64_t audioMs) {
    // The cap matters for padded audio, where the recognizer hears more than the caller sent.
    return std::min(static_cast<std::int64_t>(std::llround(seconds * 1000.0)), audioMs);
}

} // namespace

Transcription SpeechEngine::transcribe(std::vector<float> samples, Priority priority) {
    bool prepared = false;
    {
        std::lock_guard lock(state_->mutex);
        prepared = state_->injectedInference || state_->manager;
    }
    if (!prepared) {
        ensureReady();
    }
    auto request = std::make_shared<State::Request>(std::move(samples), priority);
    bool startWorker = false;
    {
        std::unique_lock lock(state_->mutex);
        if (priority == Priority::background) {
            // A waiter let in finds the room taken again when a newcomer was quicker: it queues anew.
            while (state_->backgroundRequestCount >= maxAdmittedBackgroundRequests) {
                // Each waiter has its own flag because notify_all() wakes every waiting thread:
                // just the one whose flag the worker set goes on, the others sleep again. That
                // lets them in oldest first.
                auto waiter = std::make_shared<State::BackgroundWaiter>();
                state_->backgroundWaiters.push_back(waiter);
                state_->backgroundRoom.wait(lock, [&] { return waiter->resumed; });
            }
            // Counts requests from admission until their recognition ends, so the one being
            // recognized still takes up room.
            ++state_->backgroundRequestCount;
            state_->background.push_back(request);
        } else {
            state_->interactive.push_back(request);
        }
        // Decided under the same lock as the push. The worker clears workerRunning under this lock
        // too, and only when both queues are empty, so a request is either seen by the running
        // worker or starts a new one.
        startWorker = !state_->workerRunning;
        state_->workerRunning = true;
    }
    if (startWorker) {
        state_->start([state = state_.get()] { state->runWorker(); });
    }
    return *request->result.wait();
}

std::size_t SpeechEngine::backgroundRoomWaiterCount() {
    std::lock_guard lock(state_->mutex);
    return state_->backgroundWaiters.size();
}

std::size_t SpeechEngine::admittedBackgroundRequestCount() {
    std::lock_guard lock(state_->mutex);
    return state_->backgroundRequestCount;
}

// One recognition at a time, the oldest interactive request first; ends when both queues are empty.
void SpeechEngine::State::runWorker() {
    while (true) {
        std::shared_ptr<Request> request;
        {
            std::lock_guard lock(mutex);
            // Chosen anew for each request, so an interactive request overtakes waiting background
            // ones but does not break off the recognition under way.
            std::deque<std::shared_ptr<Request>>& queue = !interactive.empty() ? interactive : background;
            if (queue.empty()) {
                workerRunning = false;
                return;
            }
            request = std::move(queue.front());
            queue.pop_front();
        }
        std::optional<Transcription> transcription;
        std::exception_ptr error;
        try {
            transcription = infer(request->samples);
        } catch (...) {
            // Kept for the caller of this request; the worker itself goes on with the next one.
            error = std::current_exception();
        }
        // Room is given back before the result is handed over, after a failure as well, or failed
        // requests would use up the limit. One finished request lets in one waiter, which leaves
        // the queue here and not when its thread wakes.
        if (request->priority == Priority::background) {
            std::lock_guard lock(mutex);
            --backgroundRequestCount;
            if (!backgroundWaiters.empty()) {
                backgroundWaiters.front()->resumed = true;
                backgroundWaiters.pop_front();
                backgroundRoom.notify_all();
            }
        }
        if (error) {
            request->result.fail(error);
        } else {
            request->result.deliver(std::move(*transcription));
        }
    }
}

Transcription SpeechEngine::State::infer(const std::vector<float>& samples) {
    // An injected inference replaces the whole path below: no padding, no word times from tokens
    // and no vocabulary boosting.
    if (injectedInference) {
        return injectedInference(samples);
    }
    std::shared_ptr<sonqua::AsrManager> recognizer;
    {
        std::lock_guard lock(mutex);
        // The copied pointer keeps the recognizer alive until this recognition ends, even if the
        // state's own pointer changes meanwhile.
        recognizer = manager;
    }
    if (!recognizer) {
        throw Error::notReady();
    }
    // A fresh decoder state per request, so nothing carries over from the audio before.
    sonqua::TdtDecoderState decoderState =
        sonqua::TdtDecoderState::make(static_cast<std::size_t>(recognizer->decoderLayerCount()));
    // Has to come before the padding, which would turn no audio into 4800 samples of silence and
    // have them recognized.
    if (samples.empty()) {
        return {};
    }
    std::vector<float> input = samples;
    if (input.size() < shortestRecognizedSamples) {
        input.resize(shortestRecognizedSamples, 0.0f);
    }
    const sonqua::ASRResult result = sonqua::AsrTranscription::transcribe(
        *recognizer, std::move(input), decoderState, std::nullopt, lifetime.get_token());

    // 16 samples make a millisecond. The length is taken from the caller's samples, not the padded
    // input: 3200 samples are padded to 4800 but give 200 ms, so a word said to end at 0.27 s is
    // cut from 270 to 200.
    const auto audioMs =
        static_cast<std::int64_t>(std::llround(static_cast<double>(samples.size()) * 0.0625));
    const std::vector<sonqua::TokenTiming> tokenTimings =
        result.tokenTimings.value_or(std::vector<sonqua::TokenTiming>{});
    Transcription plain{.text = result.text, .words = {}};
    for (const sonqua::WordTiming& timing : sonqua::buildWordTimings(tokenTimings)) {
        plain.words.push_back(Word{.text = timing.word,
                                   .startMs = recognizedMilliseconds(timing.startTime, audioMs),
                                   .endMs = recognizedMilliseconds(timing.endTime, audioMs)});
    }
    // The booster also gets the caller's samples without the padding.
    return boosted(std::move(plain), tokenTimings, samples);
}

} // namespace tamsel
