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
// that lands changes the text before the cursor, to one that shows the words. A paste whose keystroke the
// application drops (or takes as a key of its own) leaves it as it was; text typed key by key whose first
// keys were lost shows only part of the words.
class PasteCheck {
public:
    enum class Outcome {
        // The field's text shows the words.
        delivered,
        // The field's text changed, but never to one that shows the words.
        partlyDelivered,
        // The field could be read and its text stayed as it was before the paste.
        notDelivered,
        // The field could not be read.
        unknown,
    };

    // The focused field's text before the cursor now; nullopt when it cannot be read.
    using FieldReader = std::function<std::optional<std::string>()>;
    // Whether the field's text before the cursor now shows the words.
    using Shown = std::function<bool(const std::string& now)>;

    PasteCheck(FieldReader read, std::shared_ptr<platform::Clock> clock);

    // Reads the field at once and then every 25 ms until its text shows the words (given no `shown`,
    // until it differs from `before`), for up to a second (an application may take that long to fetch
    // the clipboard and to report the change). A stop request ends the wait with unknown.
    Outcome await(const std::string& before, const Shown& shown = {}, std::stop_token stop = {}) const;

private:
    FieldReader read_;
    std::shared_ptr<platform::Clock> clock_;
};

} // namespace tamsel
