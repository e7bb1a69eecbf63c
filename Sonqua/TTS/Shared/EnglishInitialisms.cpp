#include "Sonqua/TTS/Shared/EnglishInitialisms.h"

#include "Platform/Foundation/Ascii.h"

namespace sonqua {

bool EnglishInitialisms::isCandidate(std::string_view word) {
    // Every accepted character is one ASCII byte, and any other byte (a second letter of a cluster, a
    // combining mark, a non-ASCII letter) rules the word out, so bytes count characters here.
    if (word.size() < 2 || word.size() > 5) {
        return false;
    }
    for (char character : word) {
        if (!platform::isASCIIUppercase(character)) {
            return false;
        }
    }
    return true;
}

const std::set<std::string>& EnglishInitialisms::letterNameOverrides() {
    static const std::set<std::string> overrides{"AI", "US"};
    return overrides;
}

} // namespace sonqua
