#include "TamselVoice/State/SpeechRetry/SpeechRetry.h"

#include "TamselVoice/State/SpeechRetry/SpeechRetryWatch.h"

namespace tamsel::app::SpeechRetry {

void start() {
    // Kept for the life of the process and never destroyed: its watchers use desktop connections that
    // are gone by the time static objects are.
    static SpeechRetryWatch* const watch = new SpeechRetryWatch(SpeechRetryWatch::Environment::installed());
    watch->start();
}

} // namespace tamsel::app::SpeechRetry
