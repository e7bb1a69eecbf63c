#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/UUID.h"

namespace tamsel {

// A word the user wants written their way (`term`), optionally with how recognition
// tends to hear it (`spoken`).
struct VocabularyEntry {
    platform::UUID id;
    std::string term;
    std::optional<std::string> spoken;

    friend bool operator==(const VocabularyEntry&, const VocabularyEntry&) = default;
};

} // namespace tamsel
