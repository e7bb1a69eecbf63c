/*
 * Turns a context and its options into the fixed-size, zero-padded id tables of the forms model,
 * noting which texts had to be cut.
 */
#include "Sonqua/ASR/Forms/QuessaFormsInput.h"

#include <algorithm>

#include "Sonqua/ASR/Forms/QuessaFormsError.h"

namespace sonqua {

namespace {

// Writes the first `limit` bytes of `text` as byte + 1 from `destination` on; true when it was longer.
bool writeFormsBytes(const std::string& text, std::size_t limit, std::int32_t* destination) {
    // A text of exactly `limit` bytes fits and does not count as cut.
    const std::size_t written = std::min(text.size(), limit);
    for (std::size_t i = 0; i < written; ++i) {
        // Going through unsigned char keeps bytes above 127 positive: 0xC3 becomes 196, where a
        // signed char would give -60.
        destination[i] = static_cast<std::int32_t>(static_cast<unsigned char>(text[i])) + 1;
    }
    return text.size() > limit;
}

} // namespace

QuessaFormsInput QuessaFormsInput::encode(const std::string& context, std::span<const std::string> options) {
    if (context.empty()) {
        throw QuessaFormsError::emptyContext();
    }
    if (options.size() < minimumOptions || options.size() > maximumOptions) {
        throw QuessaFormsError::invalidOptionCount(options.size());
    }
    QuessaFormsInput input;
    input.contextIDs.assign(contextByteLimit, 0);
    // The zeros written here are the padding, since the byte writer stops at the end of each text.
    input.optionIDs.assign(maximumOptions * optionByteLimit, 0);
    input.optionMask.assign(maximumOptions, 0);
    input.contextWasTruncated = writeFormsBytes(context, contextByteLimit, input.contextIDs.data());
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i].empty()) {
            throw QuessaFormsError::emptyOption(i);
        }
        // Option i starts at i * 96, so option 2 fills ids 192 to 287 at most.
        if (writeFormsBytes(options[i], optionByteLimit, input.optionIDs.data() + i * optionByteLimit)) {
            input.truncatedOptionIndices.push_back(i);
        }
        input.optionMask[i] = 1;
    }
    return input;
}

} // namespace sonqua
