/*
 * Converts voice cases to and from their textual names through one constant table, which is
 * scanned in both directions. Parsing a loose name upper-cases it and hands it to the exact match;
 * building a file name goes the other way, from case to raw name to relative path. A new voice
 * therefore needs an enum case and a table row, and the array's declared length has to grow with
 * it.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3Voice.h"

#include <array>
#include <utility>

#include "Platform/Foundation/Ascii.h"

namespace sonqua {

namespace {

using VoiceCase = Supertonic3Voice::Case;

constexpr std::array<std::pair<VoiceCase, std::string_view>, 10> voiceNames{{
    {VoiceCase::f1, "F1"},
    {VoiceCase::f2, "F2"},
    {VoiceCase::f3, "F3"},
    {VoiceCase::f4, "F4"},
    {VoiceCase::f5, "F5"},
    {VoiceCase::m1, "M1"},
    {VoiceCase::m2, "M2"},
    {VoiceCase::m3, "M3"},
    {VoiceCase::m4, "M4"},
    {VoiceCase::m5, "M5"},
}};

} // namespace

std::optional<Supertonic3Voice> Supertonic3Voice::fromRawValue(std::string_view rawValue) {
    for (const auto& [value, name] : voiceNames) {
        if (name == rawValue) {
            return Supertonic3Voice(value);
        }
    }
    return std::nullopt;
}

std::optional<Supertonic3Voice> Supertonic3Voice::fromName(std::string_view name) {
    // Only ASCII letters can match, so ASCII upper-casing decides the same as full case mapping.
    return fromRawValue(platform::uppercasedASCII(name));
}

std::vector<Supertonic3Voice> Supertonic3Voice::allCases() {
    // The order of the result is the order of the table rows.
    std::vector<Supertonic3Voice> cases;
    for (const auto& entry : voiceNames) {
        cases.emplace_back(entry.first);
    }
    return cases;
}

std::string_view Supertonic3Voice::rawValue() const {
    for (const auto& [value, name] : voiceNames) {
        if (value == value_) {
            return name;
        }
    }
    // Reached only for a case without a table row; fileName() would then build a path with no
    // voice name in it.
    return {};
}

std::string Supertonic3Voice::fileName() const {
    return "voice_styles/" + std::string(rawValue()) + ".json";
}

} // namespace sonqua
