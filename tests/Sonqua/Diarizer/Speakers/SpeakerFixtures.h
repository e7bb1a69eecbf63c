#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/ReferenceDate.h"
#include "Platform/Foundation/UUID.h"
#include "Sonqua/Diarizer/Speakers/RawEmbedding.h"

namespace sonqua::testing {

// The moment that many seconds after 2001, the stored forms' reference date.
inline platform::Date at(double secondsSince2001) {
    return *platform::dateFromSecondsSinceReferenceDate(secondsSince2001);
}

// A unit vector of `length` values along `axisIndex`.
inline std::vector<float> axis(std::size_t axisIndex, std::size_t length = 4) {
    std::vector<float> vector(length, 0.0f);
    vector[axisIndex] = 1;
    return vector;
}

// The segment id whose last byte is `number`, the others zero.
inline platform::UUID segment(std::uint8_t number) {
    platform::UUID::Bytes bytes{};
    bytes[15] = number;
    return platform::UUID(bytes);
}

// `count` raw embeddings along axis 0 of segments `firstSegment`, `firstSegment` + 1, …, stamped `first`,
// `first` + 1, … seconds after 2001.
inline std::vector<RawEmbedding> history(int count, double first, std::uint8_t firstSegment) {
    std::vector<RawEmbedding> raws;
    for (int index = 0; index < count; ++index) {
        raws.emplace_back(segment(static_cast<std::uint8_t>(firstSegment + index)), axis(0),
                          at(first + index));
    }
    return raws;
}

} // namespace sonqua::testing
