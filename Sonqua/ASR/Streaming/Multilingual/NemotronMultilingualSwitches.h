#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The environment switches of the multilingual streaming recognizer, read from a variable's text
// (none when it is unset). The recognizer reads some once per process and some per chunk or frame.
namespace sonqua::NemotronMultilingualSwitches {

// "SONQUA_VAD_RMS_THRESHOLD": a decimal number strictly between 0 and 1, else 0 (the gate off).
float vadRmsThreshold(const std::optional<std::string>& text);
// "SONQUA_VAD_HANGOVER_CHUNKS": a decimal integer (optional sign) of at least 1, else 2.
std::int64_t vadHangoverChunks(const std::optional<std::string>& text);
// "SONQUA_BIAS_LOG": on for a non-empty value other than "0" whose lower-case form is not "false".
bool biasLogEnabled(const std::optional<std::string>& text);

// A whole text as a decimal number with an optional sign; none for anything else.
std::optional<float> decimalNumber(const std::string& text);
std::optional<std::int64_t> decimalInteger(const std::string& text);

} // namespace sonqua::NemotronMultilingualSwitches
