#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tamsel {

// One passage shown to the cloud service; the answer cites it by `id`.
struct AskPassageWire {
    std::string id;
    std::string meeting;
    std::string date;
    // Where in the meeting the passage lies.
    std::string at;
    std::string text;

    friend bool operator==(const AskPassageWire&, const AskPassageWire&) = default;
};

// One finished search round sent back to the service: the queries it asked for and the passages
// found for them.
struct AskRoundWire {
    std::vector<std::string> queries;
    std::vector<AskPassageWire> passages;

    friend bool operator==(const AskRoundWire&, const AskRoundWire&) = default;
};

// Every key is always written, in the order of the fields.
void to_json(nlohmann::ordered_json& json, const AskPassageWire& passage);
void to_json(nlohmann::ordered_json& json, const AskRoundWire& round);

} // namespace tamsel
