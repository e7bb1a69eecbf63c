#pragma once

#include <optional>
#include <string_view>

namespace platform {

// A request to the running app's dictation from outside it, as a desktop's own keyboard settings send it
// through `tamsel dictation`: toggle hands-free listening, or start on a key's press and stop on its
// release (hold to talk). The app serves them on the session bus under its bundle identifier, at
// `objectPath`, in `interfaceName`, one method per command.
class DictationCommand {
public:
    enum class Case { toggle, start, stop };
    using enum Case;

    constexpr DictationCommand(Case value) : value_(value) {}
    // "toggle", "start", "stop".
    static std::optional<DictationCommand> fromRawValue(std::string_view rawValue);
    // The method that carries it: "Toggle", "Start", "Stop".
    static std::optional<DictationCommand> fromMethodName(std::string_view method);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    std::string_view methodName() const;

    static constexpr Case allCases[] = {toggle, start, stop};
    static constexpr const char* objectPath = "/com/tamselvoice/Dictation";
    static constexpr const char* interfaceName = "com.tamselvoice.Dictation";

    friend constexpr bool operator==(DictationCommand, DictationCommand) = default;

private:
    Case value_;
};

} // namespace platform
