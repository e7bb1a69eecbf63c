/*
 * Chooses the size and digest that a repository file is checked against, letting a local JSON file
 * replace the built-in pair. A lookup starts from the caller's values and consults the override
 * list only when the environment variable is set and not empty. The list is parsed and validated
 * as a whole before any pin is compared, so one malformed entry fails the lookup even when it
 * concerns another file.
 */
#include "Sonqua/Shared/Hub/ModelPins.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/File.h"

namespace sonqua {

namespace {

// Pins files are a few lines; anything far larger is not one.
constexpr std::size_t maximumPinsBytes = 1 << 20;

nlohmann::json readPins(const std::string& file) {
    std::string text;
    try {
        text = platform::readFile(file, maximumPinsBytes);
    } catch (const std::exception& error) {
        throw ModelPinsError(fmt::format("The model pins file {} cannot be read: {}", file, error.what()));
    }
    // With exceptions switched off, malformed text yields a discarded value, which is no array and
    // so ends in the same error as valid JSON of another shape.
    nlohmann::json pins = nlohmann::json::parse(text, nullptr, false);
    if (!pins.is_array()) {
        throw ModelPinsError(fmt::format("The model pins file {} is not a JSON list of pins.", file));
    }
    for (const nlohmann::json& pin : pins) {
        // Each key is tested with contains before it is read, because reading an absent key of a
        // const object is undefined. A byte count of 2^63 turns negative when converted to a
        // signed 64-bit value and is refused too.
        const bool valid = pin.is_object() && pin.contains("repository") && pin["repository"].is_string() &&
                           pin.contains("file") && pin["file"].is_string() && pin.contains("bytes") &&
                           pin["bytes"].is_number_integer() && pin["bytes"].get<std::int64_t>() >= 0 &&
                           pin.contains("sha256") && pin["sha256"].is_string() &&
                           ModelPins::isDigest(pin["sha256"].get<std::string>());
        if (!valid) {
            throw ModelPinsError(
                fmt::format("The model pins file {} holds an entry that is not {{\"repository\", \"file\", "
                            "\"bytes\", \"sha256\" (64 lower-case hexadecimal digits)}}: {}",
                            file, pin.dump()));
        }
    }
    return pins;
}

} // namespace

bool ModelPins::isDigest(std::string_view text) {
    return text.size() == 64 && std::ranges::all_of(text, [](char c) {
               return std::isdigit(static_cast<unsigned char>(c)) != 0 || (c >= 'a' && c <= 'f');
           });
}

RemoteFile ModelPins::pinned(std::string_view repository, std::string_view remotePath, std::int64_t bytes,
                             std::string_view sha256) {
    RemoteFile file{std::string(remotePath), bytes, std::string(sha256)};
    const auto overrides = platform::Environment::get(variable);
    if (!overrides || overrides->empty()) {
        return file;
    }
    // There is no early exit: two pins of one file with 10 and then 20 bytes leave 20.
    for (const nlohmann::json& pin : readPins(*overrides)) {
        if (pin["repository"] == repository && pin["file"] == remotePath) {
            file.size = pin["bytes"].get<std::int64_t>();
            file.sha256 = pin["sha256"].get<std::string>();
        }
    }
    return file;
}

} // namespace sonqua
