/*
 * Builds each forms error from a readable description and the bare payload that equality compares,
 * with the payload field a case does not use left at 0 or empty.
 */
#include "Sonqua/ASR/Forms/QuessaFormsError.h"

#include <utility>

namespace sonqua {

QuessaFormsError::QuessaFormsError(Case errorCase, const std::string& description, std::size_t number,
                                   std::string message)
    : Error(description), case_(errorCase), number_(number), message_(std::move(message)) {}

QuessaFormsError QuessaFormsError::invalidOptionCount(std::size_t count) {
    return {Case::invalidOptionCount,
            "QUESSA-FORMS requires 2\u201332 options; received " + std::to_string(count) + ".",
            count,
            {}};
}

// The scorer's input encoder passes its loop index, so positions count from zero: an empty third
// option reads "option 2 is empty".
QuessaFormsError QuessaFormsError::emptyOption(std::size_t position) {
    return {
        Case::emptyOption, "QUESSA-FORMS option " + std::to_string(position) + " is empty.", position, {}};
}

// Braced arguments are evaluated left to right, so the description is joined from the message
// before the message is moved away.
QuessaFormsError QuessaFormsError::invalidModel(std::string message) {
    return {Case::invalidModel, "Invalid QUESSA-FORMS model: " + message, 0, std::move(message)};
}

QuessaFormsError QuessaFormsError::invalidOutput(std::string message) {
    return {Case::invalidOutput, "Invalid QUESSA-FORMS output: " + message, 0, std::move(message)};
}

QuessaFormsError QuessaFormsError::emptyContext() {
    return {Case::emptyContext, "QUESSA-FORMS requires a nonempty context.", 0, {}};
}

} // namespace sonqua
