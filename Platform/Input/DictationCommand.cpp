/*
 * Translates dictation commands to and from two spellings, the raw value and the bus method name.
 * Each spelling has one table that serves both directions, so the two cannot drift apart.
 */
#include "Platform/Input/DictationCommand.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"

namespace platform {
namespace {

constexpr std::array<std::pair<DictationCommand::Case, std::string_view>, 3> commandRawValues{{
    {DictationCommand::toggle, "toggle"},
    {DictationCommand::start, "start"},
    {DictationCommand::stop, "stop"},
}};

// A new command needs a row here and in commandRawValues, with both array sizes raised; otherwise
// one of its spellings has no entry to be found.
constexpr std::array<std::pair<DictationCommand::Case, std::string_view>, 3> commandMethods{{
    {DictationCommand::toggle, "Toggle"},
    {DictationCommand::start, "Start"},
    {DictationCommand::stop, "Stop"},
}};

} // namespace

std::optional<DictationCommand> DictationCommand::fromRawValue(std::string_view rawValue) {
    return raw_values::lookUp<DictationCommand>(commandRawValues, rawValue);
}

std::optional<DictationCommand> DictationCommand::fromMethodName(std::string_view method) {
    return raw_values::lookUp<DictationCommand>(commandMethods, method);
}

std::string_view DictationCommand::rawValue() const {
    return raw_values::nameOf(commandRawValues, value_);
}

std::string_view DictationCommand::methodName() const {
    return raw_values::nameOf(commandMethods, value_);
}

} // namespace platform
