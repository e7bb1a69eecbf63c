/*
 * Turns a caught exception into a sentence for the user and sorts failures for retrying. The
 * functions that take an exception_ptr rethrow it and pick a case by the type caught, going one
 * level deeper where a download error wraps another exception. describe gives the cause;
 * afterFailures and asksAgainAt append to such a text, closing its last sentence first. No failure
 * count is kept here: the caller passes it in.
 */
#include "Core/Speech/SpeechFailureCause.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include "Core/Speech/ModelRuntimeError.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Net/HTTPSession.h"
#include "Platform/Net/TransportError.h"
#include "Platform/Text/DateFormatter.h"
#include "Sonqua/Shared/Download/DigestMismatchError.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Download/HTTPStatusError.h"
#include "Sonqua/Shared/Hub/ModelCache.h"

namespace tamsel {

namespace {

std::string offline(std::string_view model) {
    return fmt::format("This computer is offline: {} downloads as soon as the network is back.", model);
}

// The app's retry watch tries a failed model again at intervals growing to 10 minutes.
std::string refused(std::string_view repository, int status) {
    return fmt::format("The model hub refused the download of {} (HTTP {}). A later try may work; the app "
                       "tries again by itself within 10 minutes.",
                       repository, status);
}

// A hub without the file: no later try changes that.
std::string notServed(std::string_view repository, std::string_view model) {
    return fmt::format("The model hub does not serve {} (HTTP 404), so {} cannot be downloaded from it.",
                       repository, model);
}

// Whether the transport failed for want of a network path to the hub, rather than over the hub's answer.
bool isUnreachable(platform::TransportError::Kind kind) {
    using Kind = platform::TransportError::Kind;
    return kind == Kind::timedOut || kind == Kind::cannotFindHost || kind == Kind::cannotConnectToHost ||
           kind == Kind::networkConnectionLost || kind == Kind::dnsLookupFailed ||
           kind == Kind::notConnectedToInternet;
}

std::string damaged(std::string_view file, std::string_view what) {
    return fmt::format("{} arrived damaged ({}); it is fetched again at the next try.", file, what);
}

std::string diskFull(const std::filesystem::path& folder, std::int64_t modelBytes, std::string_view model) {
    if (modelBytes <= 0) {
        return fmt::format("The disk is full: {} needs more free space in {}.", model, folder.string());
    }
    // Rounds up to whole megabytes of 1,000,000 bytes, so that the figure is not below the need:
    // 1,500,000 bytes give 2,499,999 / 1,000,000 = 2.
    return fmt::format("The disk is full: {} needs about {} MB free in {}.", model,
                       (modelBytes + 999'999) / 1'000'000, folder.string());
}

std::string ofDownloadError(const sonqua::DownloadError& error, std::string_view repository,
                            std::string_view model) {
    if (const auto* failed = error.get<sonqua::DownloadError::DownloadFailed>()) {
        try {
            // The wrapped exception's type is known only by throwing it again, inside a try of its
            // own so that it cannot escape from here.
            std::rethrow_exception(failed->underlying);
        } catch (const sonqua::HTTPStatusError& status) {
            if (status.statusCode() == 404) {
                return notServed(repository, model);
            }
            // Any status but 404 reads as a refusal that may pass, so 403 and 503 get the same
            // text.
            return refused(repository, status.statusCode());
        } catch (const sonqua::DigestMismatchError& mismatch) {
            return damaged(failed->path, mismatch.what());
        } catch (...) {
        }
        // Reached when the wrapped exception is of neither type above: the empty catch swallows
        // it, and the download error's own text stands in.
        return error.what();
    }
    if (const auto* limited = error.get<sonqua::DownloadError::RateLimited>()) {
        return refused(repository, limited->statusCode);
    }
    if (const auto* invalid = error.get<sonqua::DownloadError::InvalidArtifact>()) {
        return damaged(invalid->path, invalid->reason);
    }
    if (const auto* stalled = error.get<sonqua::DownloadError::Stalled>()) {
        return fmt::format("The download of {} stopped moving; it resumes at the next try.", stalled->path);
    }
    if (error.is<sonqua::DownloadError::NetworkDisabled>() ||
        error.is<sonqua::DownloadError::ModelMissing>()) {
        return offline(model);
    }
    return error.what();
}

// Whether `text` ends as a sentence does: with a full stop, a question or exclamation mark, or an
// ellipsis, before any closing quote or bracket.
bool endsSentence(std::string_view text) {
    // Closers are stripped one at a time, so a text ending in a full stop, a quote and a bracket
    // loses the last two and counts as a sentence. A text of nothing but closers ends up empty and
    // does not count.
    while (!text.empty() && (text.back() == '"' || text.back() == ')' || text.back() == '\'')) {
        text.remove_suffix(1);
    }
    return text.ends_with('.') || text.ends_with('?') || text.ends_with('!') || text.ends_with("\u2026");
}

} // namespace

std::string SpeechFailureCause::describe(const std::exception_ptr& error, std::string_view repository,
                                         const std::filesystem::path& modelsFolder, std::int64_t modelBytes,
                                         std::string_view model) {
    try {
        // `error` must hold an exception, since rethrowing a null pointer is undefined. The
        // clauses below are tried from the top, so a type derived from another one caught here has
        // to come before its base.
        std::rethrow_exception(error);
    } catch (const ModelRuntimeError& runtime) {
        return runtime.what();
    } catch (const platform::ModelError& refusal) {
        // A runtime that cannot be opened says how to install it, without the bundle that found it
        // missing; a graph it refuses names the bundle.
        if (refusal.code() == platform::ModelError::Code::runtimeUnavailable && !refusal.reason().empty()) {
            return refusal.reason();
        }
        // Also taken when the runtime is unavailable but gave no reason, which would otherwise
        // leave the user a blank text.
        return refusal.what();
    } catch (const sonqua::DownloadError& download) {
        return ofDownloadError(download, repository, model);
    } catch (const platform::TransportError& transport) {
        // Tested before the offline kinds and the general text, because a cancelled transfer
        // should not be reported as a failed download.
        if (transport.kind() == platform::TransportError::Kind::cancelled) {
            return transport.what();
        }
        if (isUnreachable(transport.kind())) {
            return offline(model);
        }
        return fmt::format("The download of {} failed: {}", model, transport.what());
    } catch (const platform::NetworkOfflineError&) {
        return offline(model);
    } catch (const sonqua::ModelFileError& file) {
        return file.what();
    } catch (const platform::FileError& file) {
        if (file.systemError() == std::errc::no_space_on_device) {
            return diskFull(modelsFolder, modelBytes, model);
        }
        return file.what();
    } catch (...) {
    }
    // Reached for types that no clause names; the pointer is still valid after the rethrow, so it
    // can be described as a whole.
    return sonqua::localizedDescription(error);
}

// Decides by exclusion: only the two runtime types give false. A full disk, a cancelled transfer
// or an exception of an unknown type therefore counts as a download failure.
bool SpeechFailureCause::isDownloadFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ModelRuntimeError&) {
        return false;
    } catch (const platform::ModelError&) {
        return false;
    } catch (...) {
    }
    return true;
}

// True only for a DownloadFailed whose wrapped exception is an HTTPStatusError of 404. A
// RateLimited error gives false whatever its status. ofDownloadError picks the "does not serve"
// text by the same test, so the two must change together or the text and the wait will disagree.
bool SpeechFailureCause::isNotServed(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const sonqua::DownloadError& download) {
        if (const auto* failed = download.get<sonqua::DownloadError::DownloadFailed>()) {
            try {
                std::rethrow_exception(failed->underlying);
            } catch (const sonqua::HTTPStatusError& status) {
                return status.statusCode() == 404;
            } catch (...) {
            }
        }
    } catch (...) {
    }
    return false;
}

std::optional<std::chrono::seconds> SpeechFailureCause::notServedWait(const std::exception_ptr& error,
                                                                      int failures) {
    if (!isNotServed(error)) {
        return std::nullopt;
    }
    constexpr std::chrono::seconds first{30 * 60};
    constexpr std::chrono::seconds longest{8 * 60 * 60};
    std::chrono::seconds wait = first;
    // Doubles once for each failure after the first: 1 gives 30 minutes, 2 one hour, 3 two hours,
    // 4 four hours, 5 and more eight hours. A count of zero or less gives 30 minutes too. Stopping
    // at the longest wait also keeps a large count from overflowing.
    for (int failure = 1; failure < failures && wait < longest; ++failure) {
        wait *= 2;
    }
    // Thirty minutes doubles to exactly eight hours; the clip matters once either constant changes
    // and the last doubling overshoots.
    return std::min(wait, longest);
}

// The time of day is worked out once, at the call, so a text shown later still names the moment
// `wait` after the call.
std::string SpeechFailureCause::asksAgainAt(std::string cause, std::chrono::seconds wait,
                                            std::string_view sooner) {
    static const platform::DateFormatter timeOfDay(platform::DateFormatter::Style::none,
                                                   platform::DateFormatter::Style::shortStyle);
    // An empty cause gets no lone full stop; the appended sentence then starts with its space.
    if (!cause.empty() && !endsSentence(cause)) {
        cause += '.';
    }
    return cause + fmt::format(" The app asks the hub again at {}, or sooner when {}.",
                               timeOfDay.string(platform::Date(platform::Date::now().timePoint() + wait)),
                               sooner);
}

// With "No route" and 3 failures the result is "No route. Tried 3 times."; with 1 it is "No
// route." Either way it ends a sentence, so asksAgainAt can follow without doubling the full stop.
std::string SpeechFailureCause::afterFailures(std::string cause, int failures) {
    if (!cause.empty() && !endsSentence(cause)) {
        cause += '.';
    }
    if (failures > 1) {
        cause += fmt::format(" Tried {} times.", failures);
    }
    return cause;
}

} // namespace tamsel
