#pragma once

#include <optional>
#include <string>

namespace tamsel {

// Where the keyword model of vocabulary boosting stands, as the Vocabulary page tells it: its download
// running (`downloading`, from 0 to 1), the reason it could not be had (`unavailable`, in the app's
// words), or neither (no terms, cached, or loaded).
struct KeywordModelDownload {
    std::optional<double> downloading;
    std::optional<std::string> unavailable;

    friend bool operator==(const KeywordModelDownload&, const KeywordModelDownload&) = default;
};

} // namespace tamsel
