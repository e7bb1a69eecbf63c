#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "textnorm/src/fst/Val.h"

namespace textnorm::fst::driver {

// Reads the classify grammar's output: fields of the form name: "value", name { ... } and
// preserve_order: true, with blocks nested to any depth. Malformed text is never an error:
// reading stops where no field can start, and an unterminated value takes the rest.
class TagParser {
public:
    explicit TagParser(std::string_view text);

    // The field list from the current position on; leaves the position after it.
    std::vector<Field> fields();

private:
    bool atEnd() const { return pos_ >= chars_.size(); }
    bool next(char32_t character) const { return !atEnd() && chars_[pos_] == character; }
    void skipWhitespace();
    std::string readName();
    std::string readQuotedValue();
    std::vector<Field> nestedBlock();

    std::vector<char32_t> chars_;
    std::size_t pos_ = 0;
};

} // namespace textnorm::fst::driver
