#pragma once

#include <exception>
#include <string>

namespace tamsel {

// The text a meeting's transcription failure is stored and shown with. When the speech model could not
// be downloaded, the download stack's words name only the network ("A server with the specified hostname
// could not be found."): the text says it was the speech model and what to do. Nothing retries the
// meeting by itself once the model arrives, so the text promises no retry.
struct SpeechModelFailureText {
    static constexpr const char* notDownloaded = "The speech model couldn't be downloaded: ";
    static constexpr const char* whatToDo = " Check the internet connection, then choose Retry transcript.";
    // A transcript the disk had no room for: the system's and SQLite's own words say neither what is kept
    // nor what to do.
    static constexpr const char* diskFull =
        "The disk is full, so the transcript can't be saved; the audio is kept. Free some space, then choose "
        "Retry transcript.";

    // For a failed download, `notDownloaded`, the error's description and `whatToDo`; for a full disk
    // `diskFull`; for any other error its description.
    static std::string of(const std::exception_ptr& error);
};

} // namespace tamsel
