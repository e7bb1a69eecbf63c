// What a meeting's transcription failure says when the speech model could not be downloaded.
#include "Core/Store/DatabaseError.h"
#include "Core/Transcription/SpeechModelFailureText.h"
#include "Platform/Net/HTTPSession.h"
#include "Platform/Net/TransportError.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/HTTPStatusError.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace tamsel::testing {
namespace {

using platform::TransportError;

// Each error goes in as an exception_ptr and must come out as one exact text. Failures of the
// download get the sentence about the speech model around their own reason; the others come out
// without it.
TEST(SpeechModelFailureTextTests, AFailedDownloadNamesTheSpeechModelAndWhatToDo) {
    // The reason goes in as it stands, with its own full stop, since the advice follows after just
    // a space.
    const auto downloadFailed = [](const std::string& reason) {
        return "The speech model couldn't be downloaded: " + reason +
               " Check the internet connection, then choose Retry transcript.";
    };
    // Serves both as the error and as the source of the expected reason, so the test follows the
    // wording of what() instead of repeating it.
    const sonqua::DownloadError notFound = sonqua::DownloadError::modelNotFound("parakeet/encoder.onnx");
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string text;
    };
    // The cancelled request is a TransportError like the first two cases, so the kind decides and
    // not the type alone. The database error's own message must not show through.
    for (const Case& each : {
             Case{"no such host",
                  std::make_exception_ptr(TransportError(TransportError::Kind::cannotFindHost)),
                  downloadFailed("A server with the specified hostname could not be found.")},
             Case{"offline",
                  std::make_exception_ptr(TransportError(TransportError::Kind::notConnectedToInternet)),
                  downloadFailed("The Internet connection appears to be offline.")},
             Case{"the hub's refusal", std::make_exception_ptr(notFound), downloadFailed(notFound.what())},
             Case{"the hub's status", std::make_exception_ptr(sonqua::HTTPStatusError(503)),
                  downloadFailed(sonqua::HTTPStatusError(503).what())},
             Case{"network access switched off", std::make_exception_ptr(platform::NetworkOfflineError()),
                  downloadFailed("Network access is switched off.")},
             // Not the download's failures: their own words.
             Case{"a cancelled request",
                  std::make_exception_ptr(TransportError(TransportError::Kind::cancelled)),
                  "The request was cancelled."},
             // A full disk in plain words, never SQLite's.
             Case{"the store's disk full",
                  std::make_exception_ptr(DatabaseError(SQLITE_FULL, "database or disk is full")),
                  "The disk is full, so the transcript can't be saved; the audio is kept. Free some space, "
                  "then choose Retry transcript."},
             Case{"the recognizer's", std::make_exception_ptr(std::runtime_error("decoder failed")),
                  "decoder failed"},
         }) {
        // Every case fails at this same line, so the name in the message is what tells them apart.
        EXPECT_EQ(SpeechModelFailureText::of(each.error), each.text) << each.name;
    }
}

} // namespace
} // namespace tamsel::testing
