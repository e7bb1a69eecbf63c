#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.h"

namespace platform {

// Points in time as text in the user's time zone, and back. One formatter may be
// shared between threads: the underlying formatter is not thread-safe, so its calls
// are serialized.
class DateFormatter {
public:
    enum class Style { none, shortStyle, mediumStyle, longStyle, fullStyle };

    // A fixed pattern in a fixed locale, such as "yyyy-MM-dd" in "en_US_POSIX", for text
    // that programs read back. Reading is strict: only text exactly as the formatter
    // writes it is read (no 30 February, no single-digit month, no blanks). A wall time
    // the clocks skip reads as the first instant after it.
    DateFormatter(std::string_view pattern, std::string_view locale);
    // The user's own locale with its date and time styles, for text people read.
    DateFormatter(Style dateStyle, Style timeStyle);
    ~DateFormatter();
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    std::string string(const Date& date) const;
    // The instant the whole of `text` names; nullopt when it does not read in full.
    std::optional<Date> date(std::string_view text) const;

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
    mutable std::mutex mutex_;
};

} // namespace platform
