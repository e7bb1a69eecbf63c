#pragma once

#include <functional>

// Retries getting the speech models ready after a failure, when the network comes back or the computer
// wakes; see SpeechRetryWatch. The process keeps one watch over the shared engine, one over its keyword
// model, one over the model that labels speakers and one over the voice-activity model of meetings. Main
// thread only.
namespace tamsel::app::SpeechRetry {

// Starts the process's watches; later calls do nothing. `retrySpeakerLabels` is the labelling model's
// attempt, called off the main thread.
void start(std::function<void()> retrySpeakerLabels);

} // namespace tamsel::app::SpeechRetry
