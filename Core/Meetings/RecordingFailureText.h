#pragma once

#include <exception>
#include <string>

namespace tamsel {

// The text a recording that failed is reported and stored with. A full disk is said in plain words,
// with what is kept and what to do: the system's and SQLite's own words say neither.
struct RecordingFailureText {
    static constexpr const char* diskFull =
        "The disk is full, so recording stopped; the audio recorded until "
        "then is kept. Free some space, then choose Retry transcript.";

    // `diskFull` for a full disk, else the error's own description.
    static std::string of(const std::exception_ptr& error);
};

} // namespace tamsel
