/*
 * Names a policy by testing one bit after another in ascending order: value 5 gives
 * "encoderFull+trimmedTail", and a value with none of the three bits gives "actual".
 */
#include "Sonqua/ASR/Manager/InferenceLengthPolicy.h"

namespace sonqua {

std::string InferenceLengthPolicy::description() const {
    std::string text;
    const auto add = [&](InferenceLengthPolicy option, const char* name) {
        if (!contains(option)) {
            return;
        }
        if (!text.empty()) {
            text += '+';
        }
        text += name;
    };
    add(encoderFull, "encoderFull");
    add(preprocessorFull, "preprocessorFull");
    add(trimmedTail, "trimmedTail");
    return text.empty() ? "actual" : text;
}

} // namespace sonqua
