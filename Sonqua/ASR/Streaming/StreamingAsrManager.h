#pragma once

#include <functional>
#include <string>

#include "Platform/Media/AudioPCMBuffer.h"

namespace sonqua {

// The calling pattern the streaming recognizers share: load the models, feed buffers, read the
// growing transcript, finish, reset or clean up. A recognizer's operations are thread-safe and run one
// at a time; a caller waits for each.
class StreamingAsrManager {
public:
    // Receives the whole transcript so far. It may be called from any thread, inside the manager's
    // own operation, so it must not call the manager.
    using PartialTranscriptCallback = std::function<void(const std::string& transcript)>;

    virtual ~StreamingAsrManager() = default;

    // The model configuration's human-readable name.
    virtual std::string displayName() const = 0;
    // Downloads the models into the default location when needed, then loads them.
    virtual void loadModels() = 0;
    // Converts the buffer to 16 kHz mono float and appends it without decoding.
    virtual void appendAudio(const platform::AudioPCMBuffer& buffer) = 0;
    // Decodes every complete chunk waiting in the buffer.
    virtual void processBufferedAudio() = 0;
    // Decodes what is left and returns the final transcript.
    virtual std::string finish() = 0;
    // Forgets buffered audio, decoded tokens and model states; the models stay loaded. Never fails.
    virtual void reset() = 0;
    // Resets and releases the models. Never fails.
    virtual void cleanup() = 0;
    virtual void setPartialTranscriptCallback(PartialTranscriptCallback callback) = 0;
    virtual std::string getPartialTranscript() const = 0;
};

} // namespace sonqua
