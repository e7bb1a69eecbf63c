#pragma once

#include <string>
#include <string_view>

namespace textnorm::fst::driver {

// Gives output the input's spacing around ASCII punctuation: for each mark, in code order,
// the output's occurrences are paired with the input's from left to right, and a space
// before or after an output occurrence is dropped or added to match its input partner.
// When the mark is not equally frequent in both, only occurrences with an identical
// neighbour on one side are paired. A pair of backquotes in the input counts as one double
// quote unless the output keeps the pair.
std::string post_process_punct(std::string_view input, std::string_view output);

} // namespace textnorm::fst::driver
