#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace platform {
class Clock;
}

namespace tamsel {

// Whether a paste reached the field it was typed into, where that field's text can be read: a paste
// that lands changes the text before the cursor. A paste whose keystroke the application drops (or
// takes as a key of its own) leaves it as it was.
class PasteCheck {
public:
    enum class Outcome {
        // The field's text changed.
        delivered,
        // The field could be read and its text stayed as it was before the paste.
        notDelivered,
        // The field could not be read.
        unknown,
    };

    // The focused field's text before the cursor now; nullopt when it cannot be read.
    using FieldReader = std::function<std::optional<std::string>()>;

    PasteCheck(FieldReader read, std::shared_ptr<platform::Clock> clock);

    // Reads the field at once and then every 25 ms until its text differs from `before`, for up to a
    // second (an application may take that long to fetch the clipboard and to report the change). A
    // stop request ends the wait with unknown.
    Outcome await(const std::string& before, std::stop_token stop = {}) const;

private:
    FieldReader read_;
    std::shared_ptr<platform::Clock> clock_;
};

} // namespace tamsel
