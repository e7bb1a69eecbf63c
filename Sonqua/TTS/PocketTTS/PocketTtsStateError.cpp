/*
 * Builds the errors of the stateful engine. Each factory fixes the case and hands its details to
 * the private constructor, which composes the message for the base class and keeps the parts for
 * the accessors.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsStateError.h"

#include <utility>

namespace sonqua {

namespace {

std::string describe(PocketTtsStateError::Case errorCase, const std::string& name, std::size_t expected,
                     std::size_t actual) {
    switch (errorCase) {
    case PocketTtsStateError::stateBufferMismatch:
        return "PocketTTS state buffer " + name + " holds " + std::to_string(actual) + " values, not " +
               std::to_string(expected);
    case PocketTtsStateError::unsupportedStateLayout:
        return "PocketTTS state buffer " + name + " has an unsupported layout";
    case PocketTtsStateError::missingOutput:
        return "PocketTTS stateful model returned no " + name;
    }
    return {};
}

} // namespace

// The base class is initialized before the members, so the message is composed while the name is
// still intact; only then is it moved into its member.
PocketTtsStateError::PocketTtsStateError(Case errorCase, std::string name, std::size_t expected,
                                         std::size_t actual)
    : Error(describe(errorCase, name, expected, actual)), case_(errorCase), name_(std::move(name)),
      expected_(expected), actual_(actual) {}

PocketTtsStateError PocketTtsStateError::stateBufferMismatchError(std::string name, std::size_t expected,
                                                                  std::size_t actual) {
    return {stateBufferMismatch, std::move(name), expected, actual};
}

PocketTtsStateError PocketTtsStateError::unsupportedStateLayoutError(std::string name) {
    // This case has no counts to report: the zeros are placeholders, and the message leaves them
    // out.
    return {unsupportedStateLayout, std::move(name), 0, 0};
}

PocketTtsStateError PocketTtsStateError::missingOutputError(std::string name) {
    return {missingOutput, std::move(name), 0, 0};
}

} // namespace sonqua
