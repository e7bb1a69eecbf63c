/*
 * Reads the longest spoken cardinal at the start of a word list by classifying each word once and
 * then walking the tokens. The walk alternates between a group, read by group() and
 * below_hundred(), and the scale word after it, adding their product to a running total. Each
 * scale must be smaller than the one before, so the walk stops where the words stop forming one
 * number and reports how many it used.
 */
#include "textnorm/src/itn/en/WholeNumber.h"

#include "textnorm/src/itn/SpokenText.h"

namespace textnorm::itn::en::cardinal {

namespace {

enum class Kind { Units, Tens, TensAndUnits, Hundred, Scale, And, A, Other };

// The value counts for the number kinds; «a» and «and» carry 0 and are told apart by kind alone.
struct Token {
    Kind kind = Kind::Other;
    int128 value = 0;
};

// «twenty-nine»: a tens word and a units word from one to nine.
std::optional<std::int64_t> hyphenated_value(std::string_view word) {
    const std::size_t hyphen = word.find('-');
    if (hyphen == std::string_view::npos) {
        return std::nullopt;
    }
    const auto tens = tens_value(word.substr(0, hyphen));
    const auto units = ones_value(word.substr(hyphen + 1));
    if (!tens || !units || *units < 1 || *units > 9) {
        return std::nullopt;
    }
    return *tens + *units;
}

Token classify(std::string_view typed) {
    const std::string word = lower(typed);
    // «zero» fails the test for a positive value, so it ends up with no kind of its own and ends a
    // number.
    if (const auto units = ones_value(word); units && *units > 0) {
        return {Kind::Units, *units};
    }
    if (const auto tens = tens_value(word)) {
        return {Kind::Tens, *tens};
    }
    if (const auto both = hyphenated_value(word)) {
        return {Kind::TensAndUnits, *both};
    }
    if (const auto scale = scale_value(word)) {
        // A hundred is kept apart from the other scales because it belongs inside a group: «nine
        // hundred thousand» is one group of 900 and one scale.
        return {*scale == 100 ? Kind::Hundred : Kind::Scale, *scale};
    }
    if (word == "and") {
        return {Kind::And, 0};
    }
    if (word == "a") {
        return {Kind::A, 0};
    }
    return {};
}

struct Part {
    std::size_t end;
    int128 value;
};

class WholeNumberReader {
public:
    explicit WholeNumberReader(const std::vector<std::string_view>& words) {
        tokens_.reserve(words.size());
        for (std::string_view word : words) {
            tokens_.push_back(classify(word));
        }
    }

    std::optional<WholeNumber> number() const {
        // The local variable hides the method of the same name, hence this->.
        std::optional<Part> group = this->group(0);
        if (!group) {
            return std::nullopt;
        }
        int128 total = 0;
        std::optional<int128> lastScale;
        while (true) {
            const Token& next = at(group->end);
            // The product is compared too: after «one million», «fifteen hundred thousand» would
            // add 1,500,000, so the number ends as 1,001,500 with «thousand» left over.
            const bool scaled =
                next.kind == Kind::Scale &&
                (!lastScale || (next.value < *lastScale && group->value * next.value < *lastScale));
            if (!scaled) {
                // A last group without a scale: «... thousand five», or the whole number.
                return WholeNumber{group->end, total + group->value};
            }
            total += group->value * next.value;
            lastScale = next.value;
            const std::size_t scaleEnd = group->end + 1;
            std::size_t start = scaleEnd;
            if (at(start).kind == Kind::And) {
                ++start;
            }
            group = this->group(start);
            // «two thousand and» ends at the scale with two words used, since no group follows the
            // «and».
            if (!group) {
                return WholeNumber{scaleEnd, total};
            }
            // A group that cannot follow this scale leaves the number at the scale.
            if (group->value >= *lastScale) {
                // «one thousand nineteen hundred» gives 1000 from two words, as 1900 is not below
                // 1000.
                return WholeNumber{scaleEnd, total};
            }
        }
    }

private:
    const Token& at(std::size_t index) const {
        // Reading past the end yields a token of kind Other, so looking ahead needs no bounds
        // checks in the callers.
        static const Token none;
        return index < tokens_.size() ? tokens_[index] : none;
    }

    // One to ninety-nine: «seven», «twenty», «twenty nine», «twenty-nine».
    std::optional<Part> below_hundred(std::size_t index) const {
        const Token& token = at(index);
        switch (token.kind) {
        case Kind::Units:
        case Kind::TensAndUnits:
            return Part{index + 1, token.value};
        case Kind::Tens:
            // «twenty nine» gives 29, but «twenty eleven» stops after «twenty».
            if (at(index + 1).kind == Kind::Units && at(index + 1).value <= 9) {
                return Part{index + 2, token.value + at(index + 1).value};
            }
            return Part{index + 1, token.value};
        default:
            return std::nullopt;
        }
    }

    // What stands before a scale word: «a» (before «thousand»), a number below a hundred,
    // or one with «hundred» («a hundred», «nine hundred and five», «nineteen hundred»).
    std::optional<Part> group(std::size_t index) const {
        std::size_t hundred = index;
        int128 multiplier = 1;
        if (at(index).kind == Kind::A) {
            if (at(index + 1).kind == Kind::Scale) {
                return Part{index + 1, 1};
            }
            if (at(index + 1).kind != Kind::Hundred) {
                return std::nullopt;
            }
            hundred = index + 1;
        } else {
            const std::optional<Part> lead = below_hundred(index);
            if (!lead) {
                return std::nullopt;
            }
            if (at(lead->end).kind != Kind::Hundred) {
                return lead;
            }
            hundred = lead->end;
            multiplier = lead->value;
        }
        Part part{hundred + 1, multiplier * 100};
        std::size_t rest = part.end;
        if (at(rest).kind == Kind::And) {
            ++rest;
        }
        // For «nine hundred and five» the tail moves the end past «five» and makes 905. Without a
        // tail, part.end still stands before the «and», which stays unread.
        if (const std::optional<Part> tail = below_hundred(rest)) {
            part.end = tail->end;
            part.value += tail->value;
        }
        return part;
    }

    std::vector<Token> tokens_;
};

} // namespace

bool can_be_in_whole_number(std::string_view word) {
    return classify(word).kind != Kind::Other;
}

std::optional<WholeNumber> read_whole_number(const std::vector<std::string_view>& words) {
    return WholeNumberReader(words).number();
}

} // namespace textnorm::itn::en::cardinal
