/*
 * Writes a log entry as one line of JSON and reads it back. Both directions use the same six keys,
 * so a key changed in one must change in the other, and a line with a missing or mistyped field is
 * rejected whole rather than filled with defaults.
 */
#include "Platform/Log/LogEntry.h"

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSONFields.h"

namespace platform {

std::string LogEntry::jsonLine() const {
    nlohmann::ordered_json line{
        {"time", date.storeText()}, {"type", logTypeName(type)}, {"pid", processID},
        {"subsystem", subsystem},   {"category", category},      {"message", message},
    };
    // Indent -1 keeps the object on one line, and a newline in the message is escaped. Invalid
    // UTF-8 becomes the replacement character, where the default handler would throw.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<LogEntry> LogEntry::fromJSONLine(std::string_view line) {
    auto json = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    // Malformed text parses to a discarded value instead of throwing, and that is no object
    // either.
    if (!json.is_object()) {
        return std::nullopt;
    }
    // The pointers refer into `json`, which must stay unchanged until the entry has copied the
    // strings.
    auto text = [&](const char* key) -> const std::string* {
        auto found = json.find(key);
        return found != json.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
    };
    const std::string* time = text("time");
    const std::string* typeName = text("type");
    const std::string* subsystem = text("subsystem");
    const std::string* category = text("category");
    const std::string* message = text("message");
    const auto pid = json.contains("pid") ? jsonInteger<int>(json.at("pid")) : std::nullopt;
    if (!time || !typeName || !subsystem || !category || !message || !pid) {
        return std::nullopt;
    }
    auto date = Date::fromStoreText(*time);
    auto type = logTypeFromName(*typeName);
    if (!date || !type) {
        return std::nullopt;
    }
    return LogEntry{*date, *type, *subsystem, *category, *message, *pid};
}

} // namespace platform
