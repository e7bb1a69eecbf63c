#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Dictation/Controller/DictationMicrophoneStream.h"

namespace tamsel {

// A press that starts a dictation: refused while the speech engine is not ready or the microphone
// cannot be had, otherwise the dictation is reset to listening and the reads of its destination and
// its capture set going. It works on the controller's dictation under the controller's lock.
class DictationListenStart {
public:
    explicit DictationListenStart(DictationController& controller);

    // Does nothing unless the phase is idle.
    void run();

private:
    using Lock = DictationController::Lock;

    // With the lock held: whether the phase allowed a start and the speech engine is ready; a refusal
    // is published.
    bool admitted(const Lock& lock);
    // The microphone's stream; none when it could not be had, which is published.
    std::optional<DictationMicrophoneStream> openMicrophone();
    // With the lock held: the dictation listens to `microphone` from now on.
    void listen(const Lock& lock, DictationMicrophoneStream microphone, bool cleanup);
    // Reads the destination of dictation `generation` and, for a cleanup, the window's text.
    void readDestination(std::int64_t generation, bool cleanup, std::stop_token stop);
    void windowTextCaptured(std::optional<std::string> text, std::int64_t ms, std::int64_t generation);

    DictationController& controller_;
};

} // namespace tamsel
