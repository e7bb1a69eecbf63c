#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace platform {

// A media file that cannot be decoded or encoded. The code is the codec library's error number, or
// corruptFileCode when the file holds nothing in a format that can be read.
class MediaError : public Error {
public:
    static constexpr int corruptFileCode = 259;

    MediaError(int code, const std::string& description) : Error(description), code_(code) {}

    static MediaError corruptFile() {
        return MediaError(corruptFileCode,
                          "The file couldn’t be opened because it isn’t in the correct format.");
    }
    // The codec module could not be opened; the description carries the loader's reason.
    static constexpr int codecsUnavailableCode = -1;
    static MediaError codecsUnavailable(const std::string& reason) {
        return MediaError(codecsUnavailableCode, "The audio codecs could not be loaded: " + reason);
    }

    int code() const { return code_; }

private:
    int code_;
};

} // namespace platform
