/*
 * Keeps one process-wide flag, which start() raises and no code here lowers again.
 */
#include "TamselVoice/Views/SpeechRetry/SpeechRetry.h"

namespace tamsel::app {

namespace {

bool speechRetryStarted = false;

} // namespace

void SpeechRetry::start() {
    speechRetryStarted = true;
}

bool SpeechRetry::started() {
    return speechRetryStarted;
}

} // namespace tamsel::app
