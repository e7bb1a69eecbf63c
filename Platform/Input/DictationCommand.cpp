#include "Platform/Input/DictationCommand.h"

namespace platform {
namespace {

struct CommandNames {
    DictationCommand::Case value;
    std::string_view rawValue;
    std::string_view method;
};

constexpr CommandNames commandNames[] = {
    {DictationCommand::toggle, "toggle", "Toggle"},
    {DictationCommand::start, "start", "Start"},
    {DictationCommand::stop, "stop", "Stop"},
};

const CommandNames& namesOf(DictationCommand::Case value) {
    for (const CommandNames& names : commandNames) {
        if (names.value == value) {
            return names;
        }
    }
    return commandNames[0];
}

} // namespace

std::optional<DictationCommand> DictationCommand::fromRawValue(std::string_view rawValue) {
    for (const CommandNames& names : commandNames) {
        if (names.rawValue == rawValue) {
            return DictationCommand(names.value);
        }
    }
    return std::nullopt;
}

std::optional<DictationCommand> DictationCommand::fromMethodName(std::string_view method) {
    for (const CommandNames& names : commandNames) {
        if (names.method == method) {
            return DictationCommand(names.value);
        }
    }
    return std::nullopt;
}

std::string_view DictationCommand::rawValue() const {
    return namesOf(value_).rawValue;
}

std::string_view DictationCommand::methodName() const {
    return namesOf(value_).method;
}

} // namespace platform
