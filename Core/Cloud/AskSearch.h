#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tamsel {

// One search of the user's meetings: a few words, an optional range of local days
// ("yyyy-MM-dd", both inclusive) and an optional title filter. The cloud service asks
// for these; the command-line tool builds one from its options.
struct AskSearch {
    std::string query;
    std::optional<std::string> after;
    std::optional<std::string> before;
    std::optional<std::string> title;

    friend bool operator==(const AskSearch&, const AskSearch&) = default;
};

// Absent fields are left out when written; when read, "query" is required and the
// others may be missing or null.
void to_json(nlohmann::ordered_json& json, const AskSearch& search);
void from_json(const nlohmann::json& json, AskSearch& search);

} // namespace tamsel
