#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sonqua {

// One scoring call as the forms model takes it: raw UTF-8 bytes, each sent as byte + 1 so that 0 pads,
// cut to the model's fixed sizes.
struct QuessaFormsInput {
    static constexpr std::size_t contextByteLimit = 224;
    static constexpr std::size_t optionByteLimit = 96;
    static constexpr std::size_t maximumOptions = 32;
    static constexpr std::size_t minimumOptions = 2;

    // contextByteLimit ids.
    std::vector<std::int32_t> contextIDs;
    // maximumOptions slots of optionByteLimit ids, slot after slot; slots without an option all zero.
    std::vector<std::int32_t> optionIDs;
    // 1 for each slot holding an option.
    std::vector<std::int32_t> optionMask;
    bool contextWasTruncated = false;
    // Ascending positions of the options cut to fit.
    std::vector<std::size_t> truncatedOptionIndices;

    // Throws QuessaFormsError: emptyContext, then invalidOptionCount outside 2 to 32, then emptyOption for
    // the first empty option. A cut may fall inside a multi-byte character.
    static QuessaFormsInput encode(const std::string& context, std::span<const std::string> options);
};

} // namespace sonqua
