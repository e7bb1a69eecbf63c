#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

namespace sonqua {

// One recognized SSML element and where it stands in the searched text.
struct SSMLParsedTag {
    struct Phoneme {
        std::string alphabet; // "ipa" when the tag names none
        std::string ph;
        std::string content;
        friend bool operator==(const Phoneme&, const Phoneme&) = default;
    };
    struct Sub {
        std::string alias;
        std::string content;
        friend bool operator==(const Sub&, const Sub&) = default;
    };
    struct SayAs {
        std::string interpretAs;
        std::optional<std::string> format;
        std::string content;
        friend bool operator==(const SayAs&, const SayAs&) = default;
    };
    using TagType = std::variant<Phoneme, Sub, SayAs>;

    TagType type;
    // Byte offsets of the opening "<" and of the end of the closing tag; both fall on character
    // boundaries.
    std::size_t begin = 0;
    std::size_t end = 0;

    friend bool operator==(const SSMLParsedTag&, const SSMLParsedTag&) = default;
};

} // namespace sonqua
