#pragma once

#include "Core/Model/MeetingLiveUpdate.h"
#include "Core/Transcription/SavedMeetingAudio.h"

#include <functional>
#include <memory>
#include <optional>

namespace tamsel {

class MeetingDiarizer;
class SpeechEngine;
class Store;

// Transcribes the saved audio of meetings, the live one while it is recorded and closed ones after,
// on a drain of its own that a wake sets going. The meeting recorder makes one on first need and keeps
// it for its whole life.
class MeetingTranscriber {
public:
    // What the recorder gives its transcriber.
    struct Context {
        std::shared_ptr<Store> store;
        std::shared_ptr<SpeechEngine> speech;
        std::shared_ptr<MeetingDiarizer> diarizer;
        // The live meeting's saved audio; none without a live meeting, or once the recorder is gone.
        std::function<std::optional<SavedMeetingAudio>()> liveHead;
        // Hands an update to the recorder's live listeners; does nothing once the recorder is gone.
        std::function<void(const MeetingLiveUpdate&)> publish;
    };

    // Makes the transcriber; it must not call the context's functions before it returns.
    using Maker = std::function<std::shared_ptr<MeetingTranscriber>(Context)>;

    virtual ~MeetingTranscriber() = default;

    // Starts the drain unless it runs already; waits for no work.
    virtual void start() = 0;
    // Makes the drain look for saved audio to transcribe. Never blocks and takes no lock its callers
    // may hold; wakes that arrive while one is pending collapse into one.
    virtual void wake() = 0;
};

} // namespace tamsel
