/*
 * Words a meeting's state and any transcription failure for two places: short marks for a list row
 * and full sentences for a header. The constructor settles whether there is a failure, and both
 * methods build on that.
 */
#include "tamsel/MeetingStatus.h"

#include "Platform/Text/Trimming.h"

namespace tamsel::cli {

namespace {

// The stored reason on one line, so that a list keeps one line per meeting.
std::string oneLine(std::string_view text) {
    std::string line;
    for (char character : platform::trimmingWhitespace(text)) {
        // "a\r\nb" becomes "a b": the line feed turns into the space and the carriage return is
        // dropped.
        if (character == '\n') {
            line += ' ';
        } else if (character != '\r') {
            line += character;
        }
    }
    return line;
}

} // namespace

// An error given with any other state is ignored, so such a meeting shows no marks and no header
// lines.
MeetingStatus::MeetingStatus(Meeting::State state, std::optional<std::string> transcriptionError)
    : state_(state) {
    // The empty reason counts too: transcription stopped, whatever it said.
    if (transcriptionError && (state == Meeting::State::recording || state == Meeting::State::processing)) {
        failure_ = oneLine(*transcriptionError);
    }
}

std::string MeetingStatus::listMarks() const {
    std::string marks;
    if (state_ == Meeting::State::recording) {
        marks += "  (recording)";
    } else if (state_ == Meeting::State::processing && !failure_) {
        marks += "  (processing)";
    }
    // While recording, both marks appear, as in "  (recording)  (transcription failed)"; while
    // processing, the failure replaces the processing mark.
    if (failure_) {
        marks +=
            failure_->empty() ? "  (transcription failed)" : "  (transcription failed: " + *failure_ + ")";
    }
    return marks;
}

std::vector<std::string> MeetingStatus::headerLines() const {
    std::vector<std::string> lines;
    if (state_ == Meeting::State::recording) {
        // Speaker labels follow a transcript that is going on.
        lines.emplace_back(failure_ ? "Still recording."
                                    : "Still recording; speaker labels arrive after the call.");
    } else if (state_ == Meeting::State::processing && !failure_) {
        lines.emplace_back("Still processing; speaker labels arrive when it finishes.");
    }
    // A present but empty reason still counts as a failure, so the optional is tested before its
    // text.
    if (failure_) {
        lines.push_back(failure_->empty() ? "Transcription failed." : "Transcription failed: " + *failure_);
        lines.emplace_back("The audio is saved: choose Retry transcript on the meeting's page in Tamsel "
                           "Voice to try again.");
    }
    return lines;
}

} // namespace tamsel::cli
