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

    // A Stop that could not close a recording that already ended, for want of room.
    static constexpr const char* endNotStored =
        "The disk is full, so the meeting can't be closed yet; its audio is kept. Free some space, then "
        "choose Stop again.";

    // `diskFull` for a full disk, else the error's own description.
    static std::string of(const std::exception_ptr& error);
};

} // namespace tamsel
