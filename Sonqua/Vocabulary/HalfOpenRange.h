#pragma once

#include <cstdint>

namespace sonqua {

// The integers from lowerBound up to but not including upperBound: token indices, or byte
// offsets into UTF-8 text.
struct HalfOpenRange {
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = 0;

    bool isEmpty() const { return upperBound <= lowerBound; }

    friend bool operator==(const HalfOpenRange&, const HalfOpenRange&) = default;
};

// A byte range of UTF-8 text, on character boundaries.
using UTF8Range = HalfOpenRange;

} // namespace sonqua
