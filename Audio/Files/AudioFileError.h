#pragma once

#include "Audio/Capture/AudioError.h"
#include "Platform/Media/MediaError.h"

namespace tamsel {

// An audio file that cannot be decoded or encoded, in the domain "Audio.File". Code 259 means the file
// is not in a format that can be read; other codes are the codec library's own.
class AudioFileError : public AudioError {
public:
    static constexpr const char* domainName = "Audio.File";
    static constexpr int corruptFileCode = 259;

    AudioFileError(int code, const std::string& description) : AudioError(domainName, code, description) {}

    static AudioFileError corruptFile() {
        return AudioFileError(corruptFileCode,
                              "The file couldn’t be opened because it isn’t in the correct format.");
    }
};

// Runs `body`, reporting the codec library's failures (platform::MediaError) in this domain with their
// codes and texts.
template <class Body> auto reportingAudioFileErrors(Body&& body) {
    try {
        return body();
    } catch (const platform::MediaError& error) {
        throw AudioFileError(error.code(), error.description());
    }
}

} // namespace tamsel
