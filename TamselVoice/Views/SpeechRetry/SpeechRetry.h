#pragma once

namespace tamsel::app {

// Retries getting the speech engine ready after a failure, when the network comes back or the computer
// wakes. This one only remembers that it was started; the watcher comes with the onboarding pages.
class SpeechRetry {
public:
    // Once per process; later calls do nothing.
    static void start();
    static bool started();
};

} // namespace tamsel::app
