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

// "SONQUA_ENABLE_SMART_SPECULATIVE": on unless its lower-case form is "0", "false" or "no".
bool smartSpeculativeEnabled(const std::optional<std::string>& text);
// "SONQUA_DISABLE_BLANK_RESCUE": rescue stays on when the variable is unset or its lower-case form
// is "0", "false" or "no"; any other value, the empty text too, turns it off.
bool blankRescueEnabled(const std::optional<std::string>& text);
// "SONQUA_RESCUE_RMS_THRESHOLD": the decimal number as given (0 or below turns tracking off), else
// 0.0025.
float rescueRmsThreshold(const std::optional<std::string>& text);

// A whole text as a decimal number with an optional sign; none for anything else.
std::optional<float> decimalNumber(const std::string& text);
std::optional<std::int64_t> decimalInteger(const std::string& text);

} // namespace sonqua::NemotronMultilingualSwitches
