#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sonqua {

// The English words a speech engine says for a piece of written content read as an SSML say-as kind:
// "characters" (or "spell-out"), "cardinal" (or "number"), "ordinal", "year", "digits", "date" (with
// a field order such as "mdy", "dmy", "ymd", "md", "dm", "y", "m", "d"), "time" (a clock time or a
// duration in ' and "), "telephone" and "fraction". The kind is compared lower-cased and without
// blanks around it. What cannot be read that way comes back as it was: an unlisted kind and a year
// without a number give the content untouched, every other kind the content without blanks around
// it. Pure and usable from any thread.
class SayAsInterpreter {
public:
    static std::string interpret(std::string_view content, std::string_view interpretAs,
                                 std::optional<std::string_view> format = std::nullopt);
};

} // namespace sonqua
