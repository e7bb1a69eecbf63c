#pragma once

#include <array>
#include <optional>

namespace sonqua {

// The place of a character in its word, as the jieba segmenter's hidden states: the first, a middle or
// the last character of a word, or a word of its own. The value is the state's index in every row of
// the segmenter's tables.
enum class JiebaHmmState : int { begin = 0, middle = 1, end = 2, single = 3 };

inline constexpr std::array<JiebaHmmState, 4> allJiebaHmmStates{JiebaHmmState::begin, JiebaHmmState::middle,
                                                                JiebaHmmState::end, JiebaHmmState::single};

// None for a value outside 0-3.
constexpr std::optional<JiebaHmmState> jiebaHmmStateFromRawValue(int rawValue) {
    if (rawValue < 0 || rawValue >= static_cast<int>(allJiebaHmmStates.size())) {
        return std::nullopt;
    }
    return allJiebaHmmStates[static_cast<std::size_t>(rawValue)];
}

} // namespace sonqua
