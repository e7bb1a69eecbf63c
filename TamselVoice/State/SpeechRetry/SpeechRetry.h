#pragma once

// Retries getting the speech engine ready after a failure, when the network comes back or the computer
// wakes; see SpeechRetryWatch. The process keeps one watch over the shared engine. Main thread only.
namespace tamsel::app::SpeechRetry {

// Starts the process's watch; later calls do nothing.
void start();

} // namespace tamsel::app::SpeechRetry
