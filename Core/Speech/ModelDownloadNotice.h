#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tamsel {

// Where a model fetched on first need stands, as the page that needs it tells it (the meeting page the
// model that labels speakers, the Vocabulary page the keyword model): its download running (`downloading`,
// from 0 to 1), the reason it could not be had (`unavailable`, in the app's words), or neither (not needed
// yet, cached, or loaded).
struct ModelDownloadNotice {
    std::optional<double> downloading;
    std::optional<std::string> unavailable;
    // With `unavailable`, where the hub answered that it does not serve the model: how long until it is
    // asked again by itself. That is an answer, not a passing fault, so no network change or wake asks
    // sooner; the next start, a feature that needs the model or the user's Try again still do.
    std::optional<std::chrono::seconds> asksAgainIn;

    friend bool operator==(const ModelDownloadNotice&, const ModelDownloadNotice&) = default;
};

} // namespace tamsel
