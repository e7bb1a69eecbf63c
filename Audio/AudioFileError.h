#pragma once

#include "Audio/AudioError.h"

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

} // namespace tamsel
